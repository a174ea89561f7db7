// Sound clips: WAV and Ogg Vorbis files decoded once into 16-bit samples.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace pf {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

int16_t ClampToShort(float v) {
    if (v >= 1.0f) return 32767;
    if (v <= -1.0f) return -32768;
    return static_cast<int16_t>(v * 32767.0f);
}

}  // namespace

AudioClip::~AudioClip() {
    if (Engine::Running())
        if (auto* sys = Engine::Get().FindModule<AudioSystem>()) sys->backend().ForgetClip(*this);
}

std::unique_ptr<AudioClip> AudioClip::FromSamples(const std::string& name, int channels, int sampleRate,
                                                  std::vector<int16_t> samples) {
    if (channels < 1 || channels > 2)
        throw AssetError(name + ": a sound must have 1 or 2 channels, not " + std::to_string(channels));
    if (sampleRate < 1000 || sampleRate > 192000)
        throw AssetError(name + ": sample rate " + std::to_string(sampleRate) + " Hz is out of range");
    auto c = std::unique_ptr<AudioClip>(new AudioClip());
    c->SetName(name);
    c->channels_ = channels;
    c->sampleRate_ = sampleRate;
    c->samples_ = std::move(samples);
    c->samples_.resize(c->samples_.size() - c->samples_.size() % channels);
    return c;
}

std::unique_ptr<AudioClip> AudioClip::DecodeWav(const std::vector<uint8_t>& b, const std::string& label) {
    auto bad = [&](const std::string& why) { return AssetError(label + ": not a usable WAV file: " + why); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw bad("no RIFF/WAVE header");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataLen = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* ch = b.data() + pos;
        size_t len = U32(ch + 4);
        size_t avail = b.size() - pos - 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            if (len < 16 || len > avail) throw bad("short format chunk");
            format = U16(ch + 8);
            channels = U16(ch + 10);
            rate = static_cast<int>(U32(ch + 12));
            bits = U16(ch + 22);
            if (format == 0xFFFE && len >= 26) format = U16(ch + 8 + 24);  // extensible: sub-format
        } else if (std::memcmp(ch, "data", 4) == 0) {
            data = ch + 8;
            dataLen = std::min(len, avail);  // a truncated data chunk keeps what is there
        }
        pos += 8 + len + (len & 1);
    }
    if (!channels) throw bad("no format chunk");
    if (!data) throw bad("no data chunk");
    if (format != 1 && format != 3) throw bad("sample format " + std::to_string(format) + " (only PCM and float)");
    if (format == 3 && bits != 32) throw bad("float samples of " + std::to_string(bits) + " bits");
    if (format == 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw bad(std::to_string(bits) + "-bit samples");
    size_t bytesPer = bits / 8;
    size_t count = dataLen / bytesPer;
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * bytesPer;
        if (format == 3) {
            float f;
            std::memcpy(&f, s, 4);
            out[i] = ClampToShort(f);
        } else if (bits == 8) {
            out[i] = static_cast<int16_t>((int(s[0]) - 128) << 8);
        } else {
            out[i] = static_cast<int16_t>(U16(s + bytesPer - 2));  // keep the top 16 bits
        }
    }
    try {
        return FromSamples(label, channels, rate, std::move(out));
    } catch (const AssetError& e) {
        throw bad(e.what());
    }
}

std::unique_ptr<AudioClip> AudioClip::DecodeOgg(const std::vector<uint8_t>& b, const std::string& label) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &out);
    if (frames < 0 || !out) {
        if (out) std::free(out);
        throw AssetError(label + ": not a readable Ogg Vorbis file");
    }
    std::vector<int16_t> samples(out, out + size_t(frames) * channels);
    std::free(out);
    if (channels > 2) {  // keep the first two channels
        std::vector<int16_t> st(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            st[2 * i] = samples[size_t(i) * channels];
            st[2 * i + 1] = samples[size_t(i) * channels + 1];
        }
        samples = std::move(st);
        channels = 2;
    }
    try {
        return FromSamples(label, channels, rate, std::move(samples));
    } catch (const AssetError& e) {
        throw AssetError(label + ": " + e.what());
    }
}

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::string& fullPath, const std::string& name) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) throw AssetError(fullPath + ": cannot open the sound file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::path p(fullPath);
    std::string ext = p.extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::unique_ptr<AudioClip> clip;
    if (ext == ".wav") clip = DecodeWav(bytes, fullPath);
    else if (ext == ".ogg") clip = DecodeOgg(bytes, fullPath);
    else throw AssetError(fullPath + ": not a sound file (use .wav or .ogg)");
    clip->SetName(name.empty() ? p.stem().string() : name);
    return clip;
}

namespace {
std::unique_ptr<Asset> LoadClipAsset(const std::string& fullPath, const std::string&) {
    return AudioClip::LoadFile(fullPath);
}
}  // namespace

PF_REGISTER_LOADER(ogg_clip, ".ogg", LoadClipAsset);
PF_REGISTER_LOADER(wav_clip, ".wav", LoadClipAsset);

}  // namespace pf
