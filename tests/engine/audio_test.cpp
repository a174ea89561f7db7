// Sound clips, sources and the two playback backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>

#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// A WAV file image: header fields and raw sample bytes.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                         bool withData = true) {
    std::vector<uint8_t> b;
    // Appends raw bytes. The integers below go out in the machine's own byte order, which is the
    // order RIFF expects on a little-endian machine.
    auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk with its
    // header, then 8 plus the samples. Four bytes of samples give 40 in a file of 48 bytes.
    u32(uint32_t(4 + 24 + (withData ? 8 + data.size() : 0)));
    put("WAVE", 4);
    put("fmt ", 4);
    u32(16);
    u16(uint16_t(format));
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 x 2 x 16 / 8 = 176400.
    u32(uint32_t(rate * channels * bits / 8));
    u16(uint16_t(channels * bits / 8));
    u16(uint16_t(bits));
    // Without the chunk the RIFF size above is smaller too, so the missing data is the only thing
    // wrong with the file.
    if (withData) {
        put("data", 4);
        u32(uint32_t(data.size()));
        put(data.data(), data.size());
    }
    return b;
}

// Builds a mono sawtooth that climbs in steps of 800 from -16000 to 15200 and starts over every 40
// samples, which is 200 Hz at the default rate. Only one sample in 40 is zero, so a mix that
// contains the tone can be told from silence. The caller owns the clip and must keep it alive
// while a source points to it.
std::unique_ptr<AudioClip> Tone(const std::string& name, double seconds, int rate = 8000) {
    std::vector<int16_t> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i % 40) * 800 - 16000);
    return AudioClip::FromSamples(name, 1, rate, std::move(s));
}

TEST(AudioClipDecode, WavSampleFormats) {
    float f[2] = {0.5f, -1.0f};
    std::vector<uint8_t> fbytes(8);
    std::memcpy(fbytes.data(), f, 8);
    struct Case {
        const char* what;
        int format, channels, rate, bits;
        std::vector<uint8_t> data;
        // A frame holds one sample per channel: the stereo row's 8 bytes are four 16-bit samples
        // but two frames.
        size_t frames;
        // The first two stored samples, which in stereo are the left and right of frame 0. 8-bit
        // samples are centred on 0x80, so 0x80 becomes 0 and 0xFF becomes 127 << 8 = 32512. The
        // 24-bit bytes AA 34 12 come lowest first, so dropping AA leaves 0x1234.
        int16_t first, second;
    } cases[] = {
        {"8-bit mono", 1, 1, 8000, 8, {0x80, 0xFF, 0x00, 0x40}, 4, 0, 127 << 8},
        {"16-bit stereo", 1, 2, 44100, 16, {0x34, 0x12, 0x00, 0x80, 1, 0, 2, 0}, 2, 0x1234, -32768},
        {"24-bit mono keeps the top bits", 1, 1, 22050, 24, {0xAA, 0x34, 0x12, 0xBB, 0xFF, 0x7F}, 2, 0x1234, 0x7FFF},
        {"32-bit float", 3, 1, 48000, 32, fbytes, 2, 16383, -32768},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = AudioClip::DecodeWav(Wav(c.format, c.channels, c.rate, c.bits, c.data), "t.wav");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sampleRate(), c.rate);
        EXPECT_EQ(clip->frames(), c.frames);
        ASSERT_GE(clip->samples().size(), 2u);
        EXPECT_EQ(clip->samples()[0], c.first);
        EXPECT_EQ(clip->samples()[1], c.second);
        EXPECT_DOUBLE_EQ(clip->length(), double(c.frames) / c.rate);
    }
}

TEST(AudioClipDecode, BrokenFilesNameTheFileAndTheFault) {
    // Twelve bytes are enough for a whole RIFF/WAVE header, so it is the tag that gets this
    // refused and not the length.
    std::vector<uint8_t> notRiff = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        {notRiff, "no RIFF/WAVE header"},
        {Wav(1, 1, 8000, 16, {}, false), "no data chunk"},
        {Wav(2, 1, 8000, 4, {1, 2, 3}), "sample format 2"},
        {Wav(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0}), "1 or 2 channels"},
        {Wav(1, 1, 8000, 12, {0, 0, 0}), "12-bit"},
    };
    for (auto& c : cases) {
        try {
            AudioClip::DecodeWav(c.bytes, "sounds/bad.wav");
            // Reached only when nothing was thrown, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << c.expect;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("sounds/bad.wav"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
    test::TempDir dir;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(dir.File("noise.ogg")) << "definitely not vorbis";
    EXPECT_THROW(
        {
            try {
                AudioClip::LoadFile(dir.File("noise.ogg"));
            } catch (const AssetError& e) {
                EXPECT_NE(std::string(e.what()).find("noise.ogg: not a readable Ogg Vorbis"), std::string::npos);
                // Thrown on after the message check so that EXPECT_THROW still sees the exception.
                throw;
            }
        },
        AssetError);
}

// The pages of an Ogg file: where each starts and how long it is.
struct OggPage {
    size_t at, size, data;  // offset, whole length, offset of its packet data
};
// Walks from page to page by computed length. A page is a fixed 27-byte header whose last byte
// counts the segments, then one length byte per segment, then the data. Two segments of 255 and 10
// bytes give a size of 27 + 2 + 265 = 294, with the data at offset 29. It looks for no page
// marker, so it needs a well-formed file.
std::vector<OggPage> OggPages(const std::vector<uint8_t>& b) {
    std::vector<OggPage> pages;
    for (size_t at = 0; at + 27 <= b.size();) {
        size_t segs = b[at + 26], size = 27 + segs;
        for (size_t i = 0; i < segs; ++i) size += b[at + 27 + i];
        pages.push_back({at, size, at + 27 + segs});
        at += size;
    }
    return pages;
}
// Writes a page's checksum again after a change, so that the change reaches what reads past it.
void Reseal(std::vector<uint8_t>& b, const OggPage& p) {
    // The checksum is defined over the page with its own four bytes as zero, so they are cleared
    // before the sum is taken.
    std::memset(&b[p.at + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = 0; i < p.size; ++i) {
        crc ^= uint32_t(b[p.at + i]) << 24;
        // Ogg's CRC-32 runs from the highest bit down, starts at 0 and is not inverted at the end,
        // so the common reflected CRC-32 would give a different value.
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    std::memcpy(&b[p.at + 22], &crc, 4);
}

// Every Ogg file is read to its last page at load: its three headers as a decoder reads them,
// every page's checksum and a length above zero. Each row breaks one thing, resealed where the
// check that must catch it lies past the checksums.
TEST(AudioClipDecode, OggFilesAreReadToTheirHeadersAndLastPageAtLoad) {
    std::ifstream in(std::string(PARTFORGE_DEFAULT_ASSETS) + "/sounds/coin.ogg", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<OggPage> pages = OggPages(good);
    // The rows below change the first, second and last pages, so there must be enough of them.
    ASSERT_GE(pages.size(), 3u);
    // The untouched file has to open, or the refusals below would prove nothing about the change
    // each row makes.
    ASSERT_NO_THROW(AudioClip::OpenOgg(good, "sounds/coin.ogg"));
    struct Case {
        const char* name;
        // Receives a copy of the file to change and the page offsets of the intact one. The
        // lambdas capture nothing, so they convert to this plain function pointer.
        void (*breakIt)(std::vector<uint8_t>& b, const std::vector<OggPage>& p);
        const char* expect;
    };
    // Within a page, offset 14 begins the stream's serial number and offset 6 the 8-byte position.
    // Within a header packet, byte 0 is its type, 1 for identification and 3 for comment. Byte 11
    // of the identification header is the channel count, and byte 10 of the comment header is the
    // top byte of a length, so 0x7f there claims about two billion bytes. The flipped byte is not
    // resealed, because the checksum is what must catch it.
    const Case cases[] = {
        {"cut inside the first page", [](auto& b, auto&) { b.resize(20); }, "cut short"},
        {"cut to 100 bytes", [](auto& b, auto&) { b.resize(100); }, "cut short"},
        {"cut after a whole page", [](auto& b, auto& p) { b.resize(p[1].at + p[1].size); }, "has no last page"},
        {"a flipped byte", [](auto& b, auto& p) { b[p.back().data + 3] ^= 0x10; }, "damaged"},
        {"bytes after the stream", [](auto& b, auto&) { b.insert(b.end(), {1, 2, 3}); }, "3 bytes after the end"},
        {"a second stream", [](auto& b, auto& p) { b[p[1].at + 14] ^= 1; Reseal(b, p[1]); }, "more than one stream"},
        {"no identification header", [](auto& b, auto& p) { b[p[0].data] = 3; Reseal(b, p[0]); },
         "not a Vorbis identification header"},
        {"no channels", [](auto& b, auto& p) { b[p[0].data + 11] = 0; Reseal(b, p[0]); }, "no channels"},
        {"a comment longer than its packet",
         [](auto& b, auto& p) { b[p[1].data + 10] = 0x7f; Reseal(b, p[1]); }, "comment header is cut short"},
        {"no comment header", [](auto& b, auto& p) { b[p[1].data] = 1; Reseal(b, p[1]); },
         "not a Vorbis comment header"},
        {"a damaged setup header",
         [](auto& b, auto& p) {
             // The setup header follows the comment packet on the same page, so its start has to
             // be worked out. A segment of 255 means the packet goes on and a shorter one ends it:
             // lengths 255, 255 and 40 add up to 510 in the loop, then comment / 255 = 2 picks the
             // third entry and makes 550.
             size_t comment = 0;  // the comment packet's length: its segments up to the first short one
             for (size_t i = 0; b[p[1].at + 27 + i] == 255; ++i) comment += 255;
             comment += b[p[1].at + 27 + comment / 255];
             // The setup packet opens with 7 bytes of type and name and 1 byte for the number of
             // codebooks, so offset 8 is where the first codebook begins.
             b[p[1].data + comment + 8] ^= 0xff;  // inside the first codebook's sync pattern
             Reseal(b, p[1]);
         },
         "the setup header cannot be read"},
        {"no length", [](auto& b, auto& p) {
             // The position on the last page gives the length of the sound, so clearing it leaves
             // a file of no length with all its packets in place.
             std::memset(&b[p.back().at + 6], 0, 8);
             Reseal(b, p.back());
         }, "its length is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each row, so changes do not pile up and the offsets in pages stay right.
        std::vector<uint8_t> bytes = good;
        c.breakIt(bytes, pages);
        try {
            AudioClip::OpenOgg(bytes, "sounds/coin.ogg");
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            // rfind with position 0 can match only at the very start, so the message has to begin
            // with the file's name.
            EXPECT_EQ(std::string(e.what()).rfind("sounds/coin.ogg: not a readable Ogg Vorbis file: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

// Boots a headless game for each test, which supplies the sound system, the asset store and the
// engine clock that Step moves on.
class AudioTest : public test::HeadlessGame {
protected:
    // Gives each source an object of its own, so one can be switched off or destroyed without
    // affecting another.
    AudioSource* NewSource() { return CreateGameObject("speaker")->AddComponent<AudioSource>(); }
};

// Sound that is broken past the headers (pages intact, the audio packets garbage) loads, and is
// reported at its first decode, naming the file, and plays as silence.
TEST_F(AudioTest, SoundBrokenPastItsHeadersIsReportedAtFirstDecodeAndPlaysSilent) {
    std::ifstream in(AssetStore::Get().FullPath("sounds/coin.ogg"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<OggPage> pages = OggPages(bytes);
    for (size_t i = pages[2].data; i < pages.back().at + pages.back().size; ++i) bytes[i] = 0xff;
    for (size_t p = 2; p < pages.size(); ++p) Reseal(bytes, pages[p]);
    auto clip = AudioClip::OpenOgg(bytes, "sounds/broken.ogg");
    EXPECT_GT(clip->frames(), 0u);
    // Capture starts after the clip has opened, so the one line expected below comes from the
    // decode.
    Log::StartCapture();
    Log::ClearCaptured();
    // The first request for samples is what makes the clip decode.
    const auto& samples = clip->samples();
    auto lines = Log::Captured();
    Log::StopCapture();
    for (int16_t v : samples) ASSERT_EQ(v, 0) << "plays silent";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sounds/broken.ogg: the sound breaks off after 0 of its"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("plays silent"), std::string::npos) << lines[0];
}

TEST_F(AudioTest, GameSoundsLoadOnceAsSharedClips) {
    const auto& a = Assets::Load<AudioClip>("sounds/shot.ogg");
    const auto& b = Assets::Load<AudioClip>("sounds/shot.ogg");
    // Equal addresses show that the second load handed back the same clip and did not read the
    // file again.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.Name(), "shot");
    EXPECT_GT(a.frames(), 0u);
    EXPECT_GT(a.sampleRate(), 0);
    const auto& music = Assets::Load<AudioClip>("sounds/music_1.ogg");
    EXPECT_GE(music.length(), 30.0);
    // A run without a sound device never decodes: the length came from the file's headers.
    EXPECT_FALSE(a.decoded());
    EXPECT_FALSE(music.decoded());
    // Asking for the samples decodes the clip, so the checks that it is not decoded have to come
    // first. Samples are interleaved, hence frames times channels.
    EXPECT_EQ(music.samples().size(), music.frames() * size_t(music.channels()));
    EXPECT_TRUE(music.decoded());
}

TEST_F(AudioTest, OggLengthFromHeadersMatchesTheDecodedSound) {
    for (const std::string& path : AssetStore::Get().ListFolder("sounds")) {
        SCOPED_TRACE(path);
        std::ifstream in(AssetStore::Get().FullPath(path), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // DecodeOgg decodes the file as a whole and serves as the reference for the length that
        // OpenOgg takes from the pages.
        auto full = AudioClip::DecodeOgg(bytes, path);
        auto opened = AudioClip::OpenOgg(bytes, path);
        EXPECT_EQ(opened->frames(), full->frames());
        EXPECT_EQ(opened->sampleRate(), full->sampleRate());
        EXPECT_EQ(opened->channels(), full->channels());
        EXPECT_EQ(opened->samples(), full->samples());
        // A file cut inside its first page is refused at load, naming the file.
        bytes.resize(20);
        // 20 bytes are fewer than the 27 of a page's fixed header.
        EXPECT_THROW(AudioClip::OpenOgg(bytes, path), AssetError);
    }
}

TEST_F(AudioTest, WavFilesLoadThroughTheLoader) {
    test::TempDir dir;
    auto bytes = Wav(1, 1, 8000, 16, std::vector<uint8_t>(16000, 0));  // 1 s
    // The ending is in capitals and must still be recognised, while the clip's name keeps its own
    // case.
    std::ofstream(dir.File("Beep.WAV"), std::ios::binary).write((const char*)bytes.data(), bytes.size());
    auto clip = AudioClip::LoadFile(dir.File("Beep.WAV"));
    EXPECT_EQ(clip->Name(), "Beep");
    EXPECT_DOUBLE_EQ(clip->length(), 1.0);
}

// The fixture's default backend. Tests that need a device put their own in place with SetBackend.
TEST_F(AudioTest, HeadlessRunsPlaySilently) {
    EXPECT_STREQ(AudioSystem::Get().backendName(), "silent");
}

TEST_F(AudioTest, WithoutDeviceTheGameStartsSilentWithOneInfoLine) {
    // Outside headless runs the system tries the sound device; without one it falls back quietly.
    engine().mutableOptions().headless = false;
    Log::StartCapture();
    Log::ClearCaptured();
    // The backend is chosen as the system is built, so the headless flag is changed and the
    // capture started before this line.
    AudioSystem system;
    std::string name = system.backendName();
    auto lines = Log::Captured();
    Log::StopCapture();
    // The result depends on the machine: silence must come with exactly one info line, a working
    // device with none.
    if (name == "silent") {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("info: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("no sound device"), std::string::npos);
    } else {
        EXPECT_EQ(name, "openal");
        EXPECT_TRUE(lines.empty());
    }
}

// A clip ends when it would have ended at its pitch, counted by the engine clock.
TEST_F(AudioTest, VoicesEndWhenTheClipWouldHaveEnded) {
    // endsAfter is seconds divided by pitch: 1 s at pitch 2 lasts 0.5 s, and 0.5 s at pitch 0.5
    // lasts 1 s.
    struct Case {
        double seconds;
        float pitch;
        double endsAfter;
    } cases[] = {{1.0, 1.0f, 1.0}, {1.0, 2.0f, 0.5}, {0.5, 0.5f, 1.0}, {0.25, 3.0f, 0.25 / 3.0}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch);
        auto clip = Tone("t", c.seconds);
        AudioSource* s = NewSource();
        s->SetClip(clip.get());
        s->SetPitch(c.pitch);
        s->Play();
        double start = engine().time();
        while (s->isPlaying()) {
            Step();
            // Ends the loop with a failure if the voice does not finish; the longest row takes
            // about 1 s.
            ASSERT_LT(engine().time() - start, 5.0);
        }
        double took = engine().time() - start;
        // It ends in the first frame at or after the end.
        EXPECT_GE(took + 1e-9, c.endsAfter);
        // One frame of 1/60 s is the allowed delay, and 1e-9 absorbs rounding. It matters for the
        // last row, where 0.25 / 3 s is exactly five frames.
        EXPECT_LT(took, c.endsAfter + 1.0 / 60.0 + 1e-9);
        // The clip is freed at the end of this round, so the source that points to it is destroyed
        // first and a frame is stepped to carry that out.
        Destroy(&s->gameObject());
        Step();
    }
}

TEST_F(AudioTest, PitchChangeWhilePlayingStretchesTheRest) {
    auto clip = Tone("t", 1.0);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->Play();
    StepSeconds(0.25f);
    s->SetPitch(0.5f);  // 0.75 s of clip left, now taking 1.5 s
    // The end is due 0.25 + 1.5 = 1.75 s after the start. At 1.70 s the voice still plays, at clip
    // offset 0.25 + 1.45 x 0.5 = 0.975, and the next step goes on to 1.80 s, past the end.
    StepSeconds(1.45f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->voices().at(0).offset, 0.25 + 1.45 * 0.5, 1e-6);
    StepSeconds(0.1f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndPlayRestartsOnlyItsOwnVoice) {
    auto clip = Tone("t", 1.0);
    auto other = Tone("o", 0.3);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->SetVolume(0.5f);
    s->Play();
    StepSeconds(0.5f);
    s->PlayOneShot(other.get(), 0.5f);
    s->PlayOneShot(other.get());
    ASSERT_EQ(s->playingVoices(), 3u);
    auto v = s->voices();
    EXPECT_EQ(v[1].clip, other.get());
    // The gain is the source's volume times the one-shot's own scale: 0.5 x 0.5 = 0.25, and 0.5
    // when no scale is given.
    EXPECT_FLOAT_EQ(v[1].params.gain, 0.25f);
    EXPECT_FLOAT_EQ(v[2].params.gain, 0.5f);
    s->Play();  // restarts the clip, the one-shots go on
    ASSERT_EQ(s->playingVoices(), 3u);
    // Voices are listed oldest first. Restarting drops the clip's old voice from the front and
    // adds the new one at the back, so it is now at index 2 with offset 0.
    EXPECT_NEAR(s->voices()[2].offset, 0.0, 1e-9);
    StepSeconds(0.35f);
    EXPECT_EQ(s->playingVoices(), 1u);  // the one-shots ended, the clip plays on
    EXPECT_TRUE(s->isPlaying());
    s->PlayOneShot(other.get());
    // Stop ends the one-shots as well as the clip, so the backend has no live voice left.
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(AudioSystem::Get().backend().LiveVoices(), 0u);
}

TEST_F(AudioTest, LoopingSourcePlaysOnUntilStoppedOrDisabled) {
    auto clip = Tone("t", 0.2);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->SetLoop(true);
    s->Play();
    StepSeconds(1.0f);
    EXPECT_TRUE(s->isPlaying());
    // After five rounds the offset still lies inside the 0.2 s clip: it wraps and does not count
    // on to 1.0.
    EXPECT_LT(s->voices().at(0).offset, 0.2);
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(AudioSystem::Get().backend().LiveVoices(), 0u);
}

TEST_F(AudioTest, PlayOnAwakeAndFieldsFromDescribe) {
    auto clip = Tone("t", 0.5);
    GameObject* go = CreateGameObject("speaker");
    // Switched off before the source is added, so waking waits until the clip and the flag are
    // set.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->SetClip(clip.get());
    s->SetPlayOnAwake(true);
    s->SetVolume(2.0f);  // volume is 0..1
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    EXPECT_FALSE(s->isPlaying());
    // Activation wakes the source, and that is what starts the sound here; nothing calls Play.
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
}

// The real OpenAL path, rendered through a loopback device in step with the engine clock.
TEST_F(AudioTest, OpenALLoopbackFollowsTheEngineClock) {
    auto backend = MakeOpenALBackend(true);
    if (!backend) GTEST_SKIP() << "OpenAL loopback not available";
    AudioSystem::Get().SetBackend(std::move(backend));
    ASSERT_STREQ(AudioSystem::Get().backendName(), "openal-loopback");
    auto clip = Tone("t", 0.5, 48000);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->SetPitch(2.0f);
    s->Play();
    s->PlayOneShot(clip.get());
    EXPECT_EQ(s->playingVoices(), 2u);
    // At pitch 2 this uses up 0.4 s of the 0.5 s clip, so both voices are still running.
    StepSeconds(0.2f);
    EXPECT_EQ(s->playingVoices(), 2u);
    StepSeconds(0.1f);  // 0.3 s at pitch 2 is past the end
    EXPECT_FALSE(s->isPlaying());
}

// A device that opens late (the web's, at the first touch): until then the voices play
// silently by the engine clock; when it opens, the ones still playing go on sounding on it and
// the ended and stopped ones stay gone. A device that does not open leaves the game silent.
TEST_F(AudioTest, ADeviceOpenedLateTakesOverTheVoicesStillPlaying) {
    // This backend is made only to learn whether the loopback exists and is dropped at once; the
    // factory below makes the one that is used.
    if (!MakeOpenALBackend(true)) GTEST_SKIP() << "OpenAL loopback not available";
    // Counts the calls of the factory, to show when the device is opened and that it is opened
    // once.
    int opens = 0;
    AudioSystem::Get().SetBackend(MakeDeferredBackend([&] {
        ++opens;
        return MakeOpenALBackend(true);
    }));
    auto loop = Tone("loop", 0.5, 48000), brief = Tone("brief", 0.1, 48000);
    AudioSource* looped = NewSource();
    AudioSource* ended = NewSource();
    AudioSource* stopped = NewSource();
    looped->SetClip(loop.get());
    looped->SetLoop(true);
    ended->SetClip(brief.get());
    stopped->SetClip(loop.get());
    for (AudioSource* s : {looped, ended, stopped}) s->Play();
    stopped->Stop();
    // Past the end of the 0.1 s clip but inside the first round of the loop, so one voice has
    // ended, one was stopped and one still plays when the device opens.
    StepSeconds(0.2f);
    EXPECT_EQ(opens, 0);
    EXPECT_STREQ(AudioSystem::Get().backendName(), "deferred");
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_FALSE(ended->isPlaying());

    AudioSystem::Get().OpenDevice();
    AudioSystem::Get().OpenDevice();  // a second touch opens nothing more
    EXPECT_EQ(opens, 1);
    ASSERT_STREQ(AudioSystem::Get().backendName(), "openal-loopback");
    // Only the looping voice is handed over to the new backend.
    EXPECT_EQ(AudioSystem::Get().backend().LiveVoices(), 1u);
    StepSeconds(0.1f);
    EXPECT_TRUE(looped->isPlaying());
    const std::vector<int16_t>* mix = AudioSystem::Get().backend().LastRendered();
    ASSERT_TRUE(mix && !mix->empty());
    EXPECT_TRUE(std::any_of(mix->begin(), mix->end(), [](int16_t v) { return v != 0; })) << "the loop sounds";
    looped->Stop();
    EXPECT_FALSE(looped->isPlaying());
    EXPECT_EQ(AudioSystem::Get().backend().LiveVoices(), 0u);

    // A factory that returns null stands for a device that does not open.
    AudioSystem::Get().SetBackend(MakeDeferredBackend([] { return std::unique_ptr<AudioBackend>(); }));
    looped->Play();
    Log::StartCapture();
    Log::ClearCaptured();
    AudioSystem::Get().OpenDevice();
    auto lines = Log::Captured();
    Log::StopCapture();
    EXPECT_STREQ(AudioSystem::Get().backendName(), "silent");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];
    // Longer than the 0.5 s clip, so the loop has to come round on the silent backend too.
    StepSeconds(0.6f);
    EXPECT_TRUE(looped->isPlaying()) << "the game plays on silently";
}

// With a device, effects decode in the background as they load. Music-length clips stream from
// the file instead; a looping stream rewinds, a plain one ends on time.
TEST_F(AudioTest, OpenALLoopbackDecodesEffectsAheadAndStreamsMusicOnTime) {
    auto backend = MakeOpenALBackend(true);
    if (!backend) GTEST_SKIP() << "OpenAL loopback not available";
    AudioSystem::Get().SetBackend(std::move(backend));
    const auto& shot = Assets::Load<AudioClip>("sounds/shot.ogg");
    // Background decoding runs in real time and not by the engine clock, so this sleeps instead of
    // stepping, for 400 x 5 ms = 2 s at most.
    for (int i = 0; i < 400 && !shot.decoded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(shot.decoded()) << "an effect is decoded in the background";
    const auto& music = Assets::Load<AudioClip>("sounds/music_1.ogg");
    ASSERT_TRUE(music.streams());
    AudioSource* once = NewSource();
    AudioSource* looped = NewSource();
    once->SetClip(&music);
    looped->SetClip(&music);
    looped->SetLoop(true);
    once->Play();
    looped->Play();
    StepSeconds(2.0f);
    ASSERT_EQ(once->voices().size(), 1u);
    EXPECT_NEAR(once->voices()[0].offset, 2.0, 0.05);
    // Stops 0.1 s before the end of the track. The 0.6 s that follow end 0.5 s after it, when the
    // plain source has finished and the looping one has rewound to about 0.5.
    StepSeconds(static_cast<float>(music.length()) - 2.0f - 0.1f);
    EXPECT_TRUE(once->isPlaying()) << "the stream must not end early";
    StepSeconds(0.6f);
    EXPECT_FALSE(once->isPlaying());
    ASSERT_TRUE(looped->isPlaying());
    EXPECT_NEAR(looped->voices()[0].offset, 0.5, 0.05);
    EXPECT_FALSE(music.decoded()) << "a streamed clip is never decoded whole";
    // The ended stream is kept for the clip's next play, which starts again from the beginning.
    once->Play();
    // One second later the replayed track is at 1.0, while the looping one has gone on from 0.5 to
    // 1.5.
    StepSeconds(1.0f);
    ASSERT_EQ(once->voices().size(), 1u) << "a replayed track plays";
    EXPECT_NEAR(once->voices()[0].offset, 1.0, 0.05);
    EXPECT_NEAR(looped->voices()[0].offset, 1.5, 0.05);
}

// Music broken past its headers streams what it can and says once, naming the file, where it
// breaks off.
TEST_F(AudioTest, OpenALLoopbackSaysWhereABrokenStreamBreaksOff) {
    auto backend = MakeOpenALBackend(true);
    if (!backend) GTEST_SKIP() << "OpenAL loopback not available";
    AudioSystem::Get().SetBackend(std::move(backend));
    std::ifstream in(AssetStore::Get().FullPath("sounds/music_1.ogg"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<OggPage> pages = OggPages(bytes);
    // Ruins the packet data of the second half of the pages and leaves their headers alone. Each
    // page is resealed, so the checksums pass at load and the damage is met only while streaming.
    for (size_t p = pages.size() / 2; p < pages.size(); ++p) {
        std::memset(&bytes[pages[p].data], 0xff, pages[p].at + pages[p].size - pages[p].data);
        Reseal(bytes, pages[p]);
    }
    auto clip = AudioClip::OpenOgg(bytes, "sounds/broken_music.ogg");
    ASSERT_TRUE(clip->streams());
    AudioSource* source = NewSource();
    source->SetClip(clip.get());
    source->SetLoop(true);
    // Capture starts after the clip has opened and before it plays, so only lines from playing are
    // counted.
    Log::StartCapture();
    Log::ClearCaptured();
    source->Play();
    // One and a half lengths carry the looping source past the break and back to the beginning,
    // where a message given once per round could appear again.
    StepSeconds(static_cast<float>(clip->length()) * 1.5f);
    source->Stop();
    auto lines = Log::Captured();
    Log::StopCapture();
    ASSERT_EQ(lines.size(), 1u) << "said once, though it loops";
    EXPECT_NE(lines[0].find("sounds/broken_music.ogg: the sound breaks off after "), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace pf
