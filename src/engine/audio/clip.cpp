// Sound clips: WAV files decoded at load, Ogg Vorbis files read to their headers at load and decoded
// into 16-bit samples when first needed.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"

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

// The start of a Vorbis header packet of this type: the type byte and "vorbis".
bool IsVorbisHeader(const std::vector<uint8_t>& p, uint8_t type) {
    return p.size() >= 7 && p[0] == type && std::memcmp(p.data() + 1, "vorbis", 6) == 0;
}

// Why the identification header cannot be used, or "" (then channels and rate are set).
std::string ReadIdentification(const std::vector<uint8_t>& p, OggHeader& h) {
    if (p.size() != 30 || !IsVorbisHeader(p, 1)) return "the first packet is not a Vorbis identification header";
    if (U32(p.data() + 7) != 0) return "Vorbis version " + std::to_string(U32(p.data() + 7)) + " is not 0";
    h.channels = p[11];
    h.rate = static_cast<int>(U32(p.data() + 12));
    if (h.channels < 1) return "no channels";
    int small = p[28] & 15, large = p[28] >> 4;
    if (small < 6 || large > 13 || small > large) return "bad block sizes";
    if (!(p[29] & 1)) return "the identification header has no framing bit";
    return "";
}

// Why the comment header cannot be used, or "": every length must fit inside the packet.
std::string ReadComments(const std::vector<uint8_t>& p) {
    if (!IsVorbisHeader(p, 3)) return "the second packet is not a Vorbis comment header";
    size_t pos = 7;
    auto take = [&](size_t n) { return p.size() - pos >= n ? (pos += n, true) : false; };
    if (!take(4) || !take(U32(p.data() + pos - 4)) || !take(4)) return "the comment header is cut short";
    uint32_t count = U32(p.data() + pos - 4);
    for (uint32_t i = 0; i < count; ++i)
        if (!take(4) || !take(U32(p.data() + pos - 4))) return "the comment header is cut short";
    if (pos >= p.size() || !(p[pos] & 1)) return "the comment header has no framing bit";
    return "";
}

// Reads an Ogg Vorbis file's pages and headers without decoding any sound: every page whole and
// intact (checksums), one logical stream from its first page to its last, the identification,
// comment and setup headers as a decoder reads them, and the length from the last page's
// position. Returns why the file cannot be used, or "".
std::string ScanOgg(const std::vector<uint8_t>& b, OggHeader& h) {
    std::vector<std::vector<uint8_t>> packets(1);
    size_t pos = 0, pages = 0;
    uint32_t serial = 0;
    uint8_t lastFlags = 0;
    uint64_t granule = ~uint64_t(0);
    while (pos < b.size()) {
        size_t len = OggPageAt(b, pos);
        if (!len) return "the page at byte " + std::to_string(pos) + " is cut short or damaged";
        const uint8_t* page = b.data() + pos;
        lastFlags = page[5];
        if (pages == 0) serial = U32(page + 14);
        else if (U32(page + 14) != serial) return "holds more than one stream";
        if ((pages == 0) != bool(lastFlags & 2)) return "the stream does not begin on its first page";
        if (U64(page + 6) != ~uint64_t(0)) granule = U64(page + 6);
        // Packets are needed only up to the three headers.
        const uint8_t* seg = page + 27;
        const uint8_t* data = seg + page[26];
        for (size_t i = 0; i < page[26] && packets.size() <= 3; data += seg[i], ++i) {
            packets.back().insert(packets.back().end(), data, data + seg[i]);
            if (seg[i] < 255) packets.emplace_back();
        }
        ++pages;
        pos += len;
        if (lastFlags & 4) break;
    }
    if (!(lastFlags & 4)) return "the stream has no last page (the file is cut short)";
    if (pos != b.size()) return "has " + std::to_string(b.size() - pos) + " bytes after the end of its stream";
    if (packets.size() < 4) return "the Vorbis headers are incomplete";
    if (std::string why = ReadIdentification(packets[0], h); !why.empty()) return why;
    if (std::string why = ReadComments(packets[1]); !why.empty()) return why;
    if (!IsVorbisHeader(packets[2], 5)) return "the third packet is not a Vorbis setup header";
    // The setup header (codebooks, floors, residues, mappings, modes) is read by the decoder.
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &err, nullptr);
    if (!v) return "the setup header cannot be read (decoder error " + std::to_string(err) + ")";
    stb_vorbis_close(v);
    if (granule == ~uint64_t(0) || granule == 0) return "holds no sound (its length is 0)";
    h.frames = granule;
    return "";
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
    if (bytes.size() > size_t(std::numeric_limits<int>::max()))
        throw AssetError(label + ": not a readable Ogg Vorbis file: too large");
    if (std::string why = ScanOgg(bytes, h); !why.empty())
        throw AssetError(label + ": not a readable Ogg Vorbis file: " + why);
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
        // that yields a different count is cut or padded with silence to it. Sound that breaks
        // off early is broken past its headers: said once, here.
        size_t got = samples_.size() / size_t(std::max(channels, 1));
        if (got < frames_)
            Log::Error(fmt::format("Audio: {0}: the sound breaks off after {1} of its {2} sample frames; the rest "
                                   "plays silent", label_, got, frames_));
        samples_.resize(frames_ * size_t(channels_));
    } catch (const AssetError& e) {
        Log::Error(std::string("Audio: ") + e.what() + "; it plays silent");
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

std::unique_ptr<AudioClip> AudioClip::FromFile(std::vector<uint8_t> bytes, const std::string& fullPath,
                                               const std::string& name) {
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

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::string& fullPath, const std::string& name) {
    Files::ReadResult r = Files::ReadRegular(fullPath);
    if (!r.ok()) throw AssetError(fullPath + ": " + (r.error.empty() ? "no such file" : r.error));
    return FromFile(std::vector<uint8_t>(r.text.begin(), r.text.end()), fullPath, name);
}

namespace {
std::unique_ptr<Asset> LoadClipAsset(const std::string& fullPath, const std::string&) {
    std::string bytes = ReadAssetFile(fullPath, fullPath);
    auto clip = AudioClip::FromFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), fullPath);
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
