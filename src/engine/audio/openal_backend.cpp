// OpenAL Soft backend: one AL source per voice, one AL buffer per clip (made on first play).
// Music-length clips stream instead: their voice decodes the Ogg file a quarter second at a time
// into a few queued buffers, refilled at the end of each frame. In loopback mode the device renders exactly the engine frame's worth of samples at the end of
// each frame, so playback follows the engine clock instead of the wall clock.
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#include <AL/efx.h>
#else
// The browser's OpenAL (Web Audio underneath) has no extension header and no loopback device:
// the names below only let the loopback path compile; alcIsExtensionPresent turns it down.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_SHORT_SOFT 0x1402
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
#define ALC_MAX_AUXILIARY_SENDS 0x20003
#define PF_AL_NO_LIMITER 1  // and an unknown context attribute fails the context
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/pool.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace pf {

namespace {

constexpr int kLoopbackRate = 48000;
constexpr int kStreamBuffers = 4;
constexpr int kStreamChunksPerSecond = 4;

// One streamed voice: the decoder and the buffers it keeps queued on the source.
struct Stream {
    const AudioClip* clip = nullptr;
    stb_vorbis* vorbis = nullptr;
    int channels = 1;
    int rate = 0;
    bool loop = false;
    bool exhausted = false;  // the decoder reached the end and does not loop
    ALuint buffers[kStreamBuffers] = {};
    int frames[kStreamBuffers] = {};  // frames held by each buffer
    int queued = 0;                   // buffers on the source, oldest first from head
    int head = 0;
    int64_t framesDone = 0;           // frames of buffers already played through
    int64_t framesDecoded = 0;        // since the last start from the beginning
    bool brokenReported = false;      // a stream that breaks off early is said once
    std::vector<int16_t> chunk;
    ~Stream() {
        if (buffers[0]) alDeleteBuffers(kStreamBuffers, buffers);
        if (vorbis) stb_vorbis_close(vorbis);
    }
};

class OpenALBackend final : public AudioBackend {
public:
    OpenALBackend() {
        voices_.reserve(kVoicesKept);
        buffers_.reserve(kClipsKept);
        freeSources_.reserve(kVoicesKept);
        idleStreams_.reserve(kIdleStreamsKept);
        mix_.reserve(size_t(kLoopbackRate) / 10 * 2);  // a frame is never longer than 0.1 s
    }

    bool Open(bool loopback) {
        loopback_ = loopback;
        if (loopback) {
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
            auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!openLoop || !render_) return false;
            device_ = openLoop(nullptr);
            if (!device_) return false;
            ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                              ALC_FREQUENCY, kLoopbackRate, ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE,
                              ALC_MAX_AUXILIARY_SENDS, 0, 0};
            context_ = alcCreateContext(device_, attrs);
        } else {
            device_ = alcOpenDevice(nullptr);
            if (!device_) return false;
            // The output limiter catches the rare pile-up of loud effects instead of clipping. The
            // game uses no effect slots: voices without sends are smaller, and OpenAL Soft makes
            // 256 voices with its context (8.2 MiB with the two default sends, 7.5 MiB without).
#ifdef PF_AL_NO_LIMITER
            ALCint attrs[] = {0};
#else
            ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, ALC_MAX_AUXILIARY_SENDS, 0, 0};
#endif
            context_ = alcCreateContext(device_, attrs);
        }
        if (!context_ || !alcMakeContextCurrent(context_)) {
            Close();
            return false;
        }
        // Only loopback devices follow the engine clock (and they open on the main thread).
        if (loopback) lastTicks_ = Engine::Running() ? Engine::Get().nowTicks() : 0;
        return true;
    }

    ~OpenALBackend() override { Close(); }

    const char* Name() const override { return loopback_ ? "openal-loopback" : "openal"; }
    const std::vector<int16_t>* LastRendered() const override { return loopback_ ? &mix_ : nullptr; }

    uint32_t StartVoice(const AudioClip& clip, const VoiceParams& p) override {
        std::unique_ptr<Stream> stream;
        ALuint buffer = 0;
        if (clip.streams()) {
            stream = OpenStream(clip);
            if (!stream) return 0;
        } else {
            buffer = BufferFor(clip);
            if (!buffer) return 0;
        }
        ALuint src = 0;
        if (!freeSources_.empty()) {
            src = freeSources_.back();
            freeSources_.pop_back();
        } else {
            alGenSources(1, &src);
            if (alGetError() != AL_NO_ERROR) {
                Reclaim();
                if (freeSources_.empty()) return 0;  // out of voices: drop this play
                src = freeSources_.back();
                freeSources_.pop_back();
            }
        }
        alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);  // placed by pan alone, never quieter with distance
        Apply(src, p, stream.get());
        if (stream) Refill(src, *stream);
        alSourcePlay(src);
        uint32_t id = next_++;
        voices_[id] = Voice{src, &clip, std::move(stream)};
        return id;
    }
    void SetVoice(uint32_t id, const VoiceParams& p) override {
        auto it = voices_.find(id);
        if (it != voices_.end()) Apply(it->second.source, p, it->second.stream.get());
    }
    void StopVoice(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Drop(it);
    }
    bool VoicePlaying(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return false;
        if (Alive(it->second)) return true;
        Drop(it);
        return false;
    }
    double VoiceOffset(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return 0.0;
        const Voice& v = it->second;
        if (v.stream) {
            ALint played = 0;
            alGetSourcei(v.source, AL_SAMPLE_OFFSET, &played);
            double sec = double(v.stream->framesDone + played) / v.stream->rate;
            double len = v.clip->length();
            return v.stream->loop && len > 0 ? std::fmod(sec, len) : std::min(sec, len);
        }
        ALfloat sec = 0;
        alGetSourcef(v.source, AL_SEC_OFFSET, &sec);
        return sec;
    }
    size_t LiveVoices() override {
        Reclaim();
        return voices_.size();
    }
    void EndFrame() override {
        for (auto& [id, v] : voices_)
            if (v.stream) Refill(v.source, *v.stream);
        if (loopback_ && Engine::Running()) {
            int64_t now = Engine::Get().nowTicks();
            // Render whole samples; the remainder carries over to the next frame.
            int64_t due = (now - lastTicks_) * kLoopbackRate / 1'000'000'000;
            if (due > 0) {
                mix_.resize(size_t(due) * 2);
                render_(device_, mix_.data(), static_cast<ALCsizei>(due));
                lastTicks_ += due * 1'000'000'000 / kLoopbackRate;
            }
        }
        Reclaim();
    }
    void ForgetClip(const AudioClip& c) override {
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (it->second.clip == &c) it = Drop(it);
            else ++it;
        }
        std::erase_if(idleStreams_, [&](const std::unique_ptr<Stream>& s) { return s->clip == &c; });
        auto b = buffers_.find(&c);
        if (b != buffers_.end()) {
            alDeleteBuffers(1, &b->second);
            buffers_.erase(b);
        }
    }

private:
    struct Voice {
        ALuint source;
        const AudioClip* clip;
        std::unique_ptr<Stream> stream;  // music-length clips only
    };

    // A stream of this clip that no voice plays is rewound and used again: a new track starts
    // without making a decoder and its buffers.
    std::unique_ptr<Stream> OpenStream(const AudioClip& clip) {
        for (auto& idle : idleStreams_) {
            if (idle->clip != &clip) continue;
            std::unique_ptr<Stream> s = std::move(idle);
            idle = std::move(idleStreams_.back());
            idleStreams_.pop_back();
            stb_vorbis_seek_start(s->vorbis);
            s->framesDecoded = 0;
            s->loop = s->exhausted = false;
            s->queued = s->head = 0;
            s->framesDone = 0;
            return s;
        }
        const auto& bytes = clip.oggBytes();
        int err = 0;
        auto s = std::make_unique<Stream>();
        s->clip = &clip;
        s->vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, nullptr);
        if (!s->vorbis) {
            Log::Error("Audio: " + (clip.label().empty() ? clip.Name() : clip.label()) +
                       ": not a readable Ogg Vorbis file; it plays silent");
            return nullptr;
        }
        s->channels = clip.channels();
        s->rate = clip.sampleRate();
        alGenBuffers(kStreamBuffers, s->buffers);
        if (alGetError() != AL_NO_ERROR) {
            s->buffers[0] = 0;
            Log::Error("Audio: out of sound buffers for " + clip.Name());
            return nullptr;
        }
        s->chunk.resize(size_t(s->rate / kStreamChunksPerSecond) * size_t(s->channels));
        return s;
    }

    // Takes back the buffers the source has played and queues freshly decoded ones; restarts a
    // source that ran dry during a long frame.
    void Refill(ALuint src, Stream& s) {
        ALint processed = 0;
        alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && s.queued > 0; --processed) {
            ALuint b = s.buffers[s.head];
            alSourceUnqueueBuffers(src, 1, &b);
            s.framesDone += s.frames[s.head];
            s.head = (s.head + 1) % kStreamBuffers;
            --s.queued;
        }
        bool rewound = false;
        while (s.queued < kStreamBuffers && !s.exhausted) {
            int got = stb_vorbis_get_samples_short_interleaved(s.vorbis, s.channels, s.chunk.data(),
                                                               static_cast<int>(s.chunk.size()));
            if (got <= 0) {
                if (s.framesDecoded < int64_t(s.clip->frames()) && !s.brokenReported) {
                    s.brokenReported = true;
                    Log::Error("Audio: " + s.clip->label() + ": the sound breaks off after " +
                               std::to_string(s.framesDecoded) + " of its " + std::to_string(s.clip->frames()) +
                               " sample frames");
                }
                s.framesDecoded = 0;
                if (s.loop && !rewound) {
                    stb_vorbis_seek_start(s.vorbis);
                    rewound = true;
                    continue;
                }
                s.exhausted = true;
                break;
            }
            rewound = false;
            s.framesDecoded += got;
            int slot = (s.head + s.queued) % kStreamBuffers;
            alBufferData(s.buffers[slot], s.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.chunk.data(),
                         static_cast<ALsizei>(size_t(got) * size_t(s.channels) * sizeof(int16_t)), s.rate);
            alSourceQueueBuffers(src, 1, &s.buffers[slot]);
            s.frames[slot] = got;
            ++s.queued;
        }
        // A source that ran dry during a long frame has had its played buffers taken back above;
        // what is queued now is fresh, so it carries on.
        ALint state = AL_INITIAL;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED && s.queued > 0) alSourcePlay(src);
    }

    bool Alive(Voice& v) {
        ALint state = AL_STOPPED;
        if (v.stream) {
            Refill(v.source, *v.stream);
            if (v.stream->queued > 0) {
                alGetSourcei(v.source, AL_SOURCE_STATE, &state);
                return state != AL_STOPPED || !v.stream->exhausted;
            }
            return !v.stream->exhausted;
        }
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    void Prepare(const AudioClip& clip) override {
        if (!clip.streams() || idleStreams_.size() >= kIdleStreamsKept) return;
        for (const auto& idle : idleStreams_)
            if (idle->clip == &clip) return;
        for (const auto& [id, v] : voices_)
            if (v.stream && v.clip == &clip) return;
        if (auto s = OpenStream(clip)) idleStreams_.push_back(std::move(s));
    }

    // Ends a voice: its source is free again and its stream waits for the clip's next play.
    template <class It>
    It Drop(It it) {
        Release(it->second.source);
        if (it->second.stream && idleStreams_.size() < kIdleStreamsKept)
            idleStreams_.push_back(std::move(it->second.stream));
        return voices_.erase(it);
    }

    ALuint BufferFor(const AudioClip& clip) {
        auto it = buffers_.find(&clip);
        if (it != buffers_.end()) return it->second;
        if (clip.samples().empty()) return 0;
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                     static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t)), clip.sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            Log::Error("Audio: could not upload the sound " + clip.Name());
            return 0;
        }
        buffers_[&clip] = b;
        return b;
    }
    static void Apply(ALuint src, const VoiceParams& p, Stream* stream) {
        alSourcef(src, AL_GAIN, p.gain);
        // A mono voice is panned by placing it on a circle around the listener: left, ahead or
        // right. OpenAL plays stereo buffers (the music) straight to the speakers.
        const float pan = std::clamp(p.pan, -1.0f, 1.0f);
        alSource3f(src, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
        alSourcef(src, AL_PITCH, p.pitch > 0 ? p.pitch : 0.0001f);
        // A stream loops by rewinding its decoder; the source itself never loops its queue.
        if (stream) stream->loop = p.loop;
        alSourcei(src, AL_LOOPING, p.loop && !stream ? AL_TRUE : AL_FALSE);
        // Reverb zones need an effect slot; no scene uses them, so the mix is only kept.
    }
    void Release(ALuint src) {
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, 0);
        freeSources_.push_back(src);
    }
    void Reclaim() {
        for (auto it = voices_.begin(); it != voices_.end();) {
            ALint state = AL_STOPPED;
            alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
            bool done = it->second.stream ? !Alive(it->second) : (state == AL_STOPPED || state == AL_INITIAL);
            if (done) it = Drop(it);
            else ++it;
        }
    }
    void Close() {
        if (context_) {
            ALCcontext* previous = alcGetCurrentContext();
            alcMakeContextCurrent(context_);
            for (auto& [id, v] : voices_) {
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
            }
            for (auto& [id, v] : voices_) freeSources_.push_back(v.source);
            voices_.clear();
            if (!freeSources_.empty()) alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
            freeSources_.clear();
            for (auto& [c, b] : buffers_) alDeleteBuffers(1, &b);
            buffers_.clear();
            // Another backend may own the current context by now: leave it current.
            alcMakeContextCurrent(previous != context_ ? previous : nullptr);
            alcDestroyContext(context_);
            context_ = nullptr;
        }
        if (device_) {
            alcCloseDevice(device_);
            device_ = nullptr;
        }
    }

    bool loopback_ = false;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    int64_t lastTicks_ = 0;
    std::vector<int16_t> mix_;
    // Effects start and end all through a fight: the voices' entries live in recycled storage,
    // with buckets for more voices than play at once, so starting a sound costs no allocation.
    static constexpr size_t kVoicesKept = 256;
    std::unordered_map<uint32_t, Voice, std::hash<uint32_t>, std::equal_to<uint32_t>,
                       PoolAllocator<std::pair<const uint32_t, Voice>>>
        voices_;
    // A clip's buffer is made the first time it plays, often in the middle of a fight.
    static constexpr size_t kClipsKept = 256;
    std::unordered_map<const AudioClip*, ALuint, std::hash<const AudioClip*>, std::equal_to<const AudioClip*>,
                       PoolAllocator<std::pair<const AudioClip* const, ALuint>>>
        buffers_;
    std::vector<ALuint> freeSources_;
    static constexpr size_t kIdleStreamsKept = 4;  // a playlist's tracks
    std::vector<std::unique_ptr<Stream>> idleStreams_;
    uint32_t next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeOpenALBackend(bool loopback) {
    auto b = std::make_unique<OpenALBackend>();
    if (!b->Open(loopback)) return nullptr;
    return b;
}

}  // namespace pf
