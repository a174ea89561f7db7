// Sound clips: WAV files decoded at load, Ogg Vorbis files read to their headers at load and decoded
// into 16-bit samples when first needed.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio.h"
#include "platform/log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace pf {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint64_t U64(const uint8_t* p) { return U32(p) | (uint64_t(U32(p + 4)) << 32); }

// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, not reflected, the checksum field as 0).
uint32_t OggCrc(const uint8_t* page, size_t len) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xff];
    }
    return crc;
}

// Length of the Ogg page starting at b[pos] when a whole, intact page starts there; else 0.
size_t OggPageAt(const std::vector<uint8_t>& b, size_t pos) {
    if (pos + 27 > b.size() || std::memcmp(b.data() + pos, "OggS", 4) != 0 || b[pos + 4] != 0) return 0;
    size_t segs = b[pos + 26];
    if (pos + 27 + segs > b.size()) return 0;
    size_t len = 27 + segs;
    for (size_t i = 0; i < segs; ++i) len += b[pos + 27 + i];
    if (pos + len > b.size()) return 0;
    if (OggCrc(b.data() + pos, len) != U32(b.data() + pos + 22)) return 0;
    return len;
}

struct OggHeader {
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;
};

// Channels and rate from the identification header on the first page, length from the granule
// position of the last page of that stream: what a decoder would report, without decoding.
bool ReadOggHeader(const std::vector<uint8_t>& b, OggHeader& h) {
    size_t first = OggPageAt(b, 0);
    if (!first || b[26] < 1) return false;
    const uint8_t* pkt = b.data() + 27 + b[26];
    if (size_t(b[27]) < 16 || std::memcmp(pkt, "\x01vorbis", 7) != 0) return false;
    uint32_t serial = U32(b.data() + 14);
    h.channels = pkt[11];
    h.rate = static_cast<int>(U32(pkt + 12));
    if (h.channels < 1 || h.rate < 1) return false;
    for (size_t pos = b.size() >= 27 ? b.size() - 27 : 0;; --pos) {
        if (b[pos] == 'O' && OggPageAt(b, pos) && U32(b.data() + pos + 14) == serial) {
            uint64_t g = U64(b.data() + pos + 6);
            if (g != ~uint64_t(0)) {  // a page on which no packet ends has no position
                h.frames = g;
                return true;
            }
        }
        if (pos == 0) return false;
    }
}

int16_t ClampToShort(float v) {
    if (v >= 1.0f) return 32767;
    if (v <= -1.0f) return -32768;
    return static_cast<int16_t>(v * 32767.0f);
}

}  // namespace

AudioClip::~AudioClip() {
    if (Engine::Running())
        if (auto* sys = Engine::Get().FindModule<AudioSystem>()) sys->ForgetClip(*this);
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
    c->frames_ = c->samples_.size() / size_t(channels);
    return c;
}

std::unique_ptr<AudioClip> AudioClip::OpenOgg(std::vector<uint8_t> bytes, const std::string& label) {
    OggHeader h;
    if (!ReadOggHeader(bytes, h)) throw AssetError(label + ": not a readable Ogg Vorbis file");
    if (h.rate < 1000 || h.rate > 192000)
        throw AssetError(label + ": sample rate " + std::to_string(h.rate) + " Hz is out of range");
    auto c = std::unique_ptr<AudioClip>(new AudioClip());
    c->SetName(label);
    c->label_ = label;
    c->channels_ = std::min(h.channels, 2);  // decoding keeps the first two channels
    c->sampleRate_ = h.rate;
    c->frames_ = static_cast<size_t>(h.frames);
    c->ogg_ = std::move(bytes);
    c->decoded_.store(false, std::memory_order_release);
    return c;
}

namespace {
// An Ogg Vorbis file's samples, the first two channels kept; throws AssetError. It makes no
// objects (the background decoder runs it beside the frame loop).
std::vector<int16_t> DecodeOggSamples(const std::vector<uint8_t>& b, const std::string& label, int& channels,
                                      int& rate) {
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
    return samples;
}
}  // namespace

const std::vector<int16_t>& AudioClip::samples() const {
    if (decoded_.load(std::memory_order_acquire)) return samples_;
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (decoded_.load(std::memory_order_relaxed)) return samples_;
    try {
        int channels = 0, rate = 0;
        samples_ = DecodeOggSamples(ogg_, label_, channels, rate);
        // NOTE: the length was promised from the headers (timing already relies on it); a decoder
        // that yields a different count is cut or padded with silence to it.
        samples_.resize(frames_ * size_t(channels_));
    } catch (const AssetError& e) {
        Log::Error(std::string("Audio: ") + e.what());
        samples_.clear();
    }
    decoded_.store(true, std::memory_order_release);
    return samples_;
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
    std::vector<int16_t> samples = DecodeOggSamples(b, label, channels, rate);
    try {
        return FromSamples(label, channels, rate, std::move(samples));
    } catch (const AssetError& e) {
        throw AssetError(label + ": " + e.what());
    }
}

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::string& fullPath, const std::string& name) {
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    if (!in) throw AssetError(fullPath + ": cannot open the sound file");
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw AssetError(fullPath + ": cannot read the sound file");
    std::filesystem::path p(fullPath);
    std::string ext = p.extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::unique_ptr<AudioClip> clip;
    if (ext == ".wav") clip = DecodeWav(bytes, fullPath);
    else if (ext == ".ogg") clip = OpenOgg(std::move(bytes), fullPath);
    else throw AssetError(fullPath + ": not a sound file (use .wav or .ogg)");
    clip->SetName(name.empty() ? p.stem().string() : name);
    return clip;
}

namespace {
std::unique_ptr<Asset> LoadClipAsset(const std::string& fullPath, const std::string&) {
    auto clip = AudioClip::LoadFile(fullPath);
    // With a sound device, short effects decode in the background so that their first play is
    // ready; without one they are never decoded.
    if (Engine::Running())
        if (auto* sys = Engine::Get().FindModule<AudioSystem>()) sys->Prefetch(*clip);
    return clip;
}
}  // namespace

PF_REGISTER_LOADER(ogg_clip, ".ogg", LoadClipAsset);
PF_REGISTER_LOADER(wav_clip, ".wav", LoadClipAsset);

}  // namespace pf
