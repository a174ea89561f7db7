// OpenAL Soft backend: one AL source per voice, one AL buffer per clip (made on first play).
// In loopback mode the device renders exactly the engine frame's worth of samples at the end of
// each frame, so playback follows the engine clock instead of the wall clock.
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// The browser's OpenAL (Web Audio underneath) has no extension header and no loopback device:
// the names below only let the loopback path compile; alcIsExtensionPresent turns it down.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_SHORT_SOFT 0x1402
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
#define PF_AL_NO_LIMITER 1  // and an unknown context attribute fails the context
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"

namespace pf {

namespace {

// Used twice, as the rate asked of the loopback context and as the rate by which EndFrame turns
// engine ticks into sample counts. Both must stay equal, or sounds would run fast or slow against
// the engine clock.
constexpr int kLoopbackRate = 48000;

// Sources cycle between voices_ and freeSources_: StartVoice takes one, Release stops it and puts
// it back. The end of a sound is found by polling, so VoicePlaying, LiveVoices and EndFrame ask
// OpenAL for source states and drop finished voices as a side effect.
class OpenALBackend final : public AudioBackend {
public:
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
            // Key and value pairs ended by 0. Stereo and short must match the layout of mix_,
            // which EndFrame sizes as two int16_t per sample frame.
            ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                              ALC_FREQUENCY, kLoopbackRate, ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
            context_ = alcCreateContext(device_, attrs);
        } else {
            device_ = alcOpenDevice(nullptr);
            if (!device_) return false;
            // The output limiter catches the rare pile-up of loud effects instead of clipping.
#ifdef PF_AL_NO_LIMITER
            ALCint attrs[] = {0};
#else
            ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
#endif
            context_ = alcCreateContext(device_, attrs);
        }
        // Also reached with a device but no context; Close copes with either being null, so a
        // false return leaves nothing open.
        if (!context_ || !alcMakeContextCurrent(context_)) {
            Close();
            return false;
        }
        // Loopback rendering counts from this moment, so the engine time that passed before
        // opening is not rendered as one long first block.
        lastTicks_ = Engine::Running() ? Engine::Get().nowTicks() : 0;
        return true;
    }

    ~OpenALBackend() override { Close(); }

    const char* Name() const override { return loopback_ ? "openal-loopback" : "openal"; }

    // Returns 0 when the clip has no samples, its upload fails or no source can be had; ids start
    // at 1 so that 0 can mean this.
    uint32_t StartVoice(const AudioClip& clip, const VoiceParams& p) override {
        ALuint buffer = BufferFor(clip);
        if (!buffer) return 0;
        ALuint src = 0;
        if (!freeSources_.empty()) {
            src = freeSources_.back();
            freeSources_.pop_back();
        } else {
            alGenSources(1, &src);
            if (alGetError() != AL_NO_ERROR) {
                // Voices that ended since the last poll still hold their sources, so collecting
                // them may free one for this play.
                Reclaim();
                if (freeSources_.empty()) return 0;  // out of voices: drop this play
                src = freeSources_.back();
                freeSources_.pop_back();
            }
        }
        alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
        // Relative to the listener at position 0 means the sound sits on the listener, so distance
        // does not change its volume.
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        Apply(src, p);
        alSourcePlay(src);
        uint32_t id = next_++;
        voices_[id] = Voice{src, &clip};
        return id;
    }
    void SetVoice(uint32_t id, const VoiceParams& p) override {
        auto it = voices_.find(id);
        if (it != voices_.end()) Apply(it->second.source, p);
    }
    void StopVoice(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Release(it->second.source);
        voices_.erase(it);
    }
    // A paused voice still counts as playing. Once the source has stopped, the id is erased here
    // and later calls with it find nothing.
    bool VoicePlaying(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return false;
        ALint state = AL_STOPPED;
        alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED) return true;
        Release(it->second.source);
        voices_.erase(it);
        return false;
    }
    double VoiceOffset(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return 0.0;
        ALfloat sec = 0;
        alGetSourcef(it->second.source, AL_SEC_OFFSET, &sec);
        return sec;
    }
    size_t LiveVoices() override {
        Reclaim();
        return voices_.size();
    }
    void EndFrame() override {
        if (loopback_ && Engine::Running()) {
            int64_t now = Engine::Get().nowTicks();
            // Render whole samples; the remainder carries over to the next frame.
            int64_t due = (now - lastTicks_) * kLoopbackRate / 1'000'000'000;
            if (due > 0) {
                // Two values per sample frame, left and right: 800 due frames need 1600. The mixed
                // samples are not read afterwards; rendering them is what moves the sources
                // forward.
                mix_.resize(size_t(due) * 2);
                render_(device_, mix_.data(), static_cast<ALCsizei>(due));
                // Advances by the time rendered, not to now. A frame of 16,666,667 ticks gives 800
                // samples, which account for 16,666,666 ticks, so 1 tick is left for the next
                // frame. Setting it to now would lose such remainders and let playback fall
                // behind.
                lastTicks_ += due * 1'000'000'000 / kLoopbackRate;
            }
        }
        Reclaim();
    }
    // Voices go first, because OpenAL refuses to delete a buffer that is still attached to a
    // source. The entry must go before the clip's address can be reused, or BufferFor would return
    // the old sound for a new clip.
    void ForgetClip(const AudioClip& c) override {
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (it->second.clip == &c) {
                Release(it->second.source);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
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
    };

    // The first call for a clip may decode it on this thread, since samples() decodes on demand.
    // Later calls return the stored buffer without touching the samples.
    ALuint BufferFor(const AudioClip& clip) {
        auto it = buffers_.find(&clip);
        if (it != buffers_.end()) return it->second;
        // Empty also covers an Ogg clip that failed to decode: samples() logs the error once and
        // leaves it empty, so each play of it is dropped here.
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
    static void Apply(ALuint src, const VoiceParams& p) {
        alSourcef(src, AL_GAIN, p.gain);
        // OpenAL accepts only a pitch above 0, so zero or negative values become a crawl that is
        // close to standing still.
        alSourcef(src, AL_PITCH, p.pitch > 0 ? p.pitch : 0.0001f);
        alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // Reverb zones need an effect slot; no scene uses them, so the mix is only kept.
    }
    // The stop must come first, as a playing source does not accept a buffer change. Detaching the
    // buffer lets ForgetClip delete it while the source waits for reuse. The caller erases the
    // voice entry.
    void Release(ALuint src) {
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, 0);
        freeSources_.push_back(src);
    }
    void Reclaim() {
        for (auto it = voices_.begin(); it != voices_.end();) {
            ALint state = AL_STOPPED;
            alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Release(it->second.source);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Can be called repeatedly, since each handle is nulled once released. OpenAL calls act on the
    // current context, so this one is made current for the cleanup. Sources are deleted before
    // buffers, and the context is destroyed before its device closes.
    void Close() {
        if (context_) {
            ALCcontext* previous = alcGetCurrentContext();
            alcMakeContextCurrent(context_);
            for (auto& [id, v] : voices_) alSourceStop(v.source);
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
    std::unordered_map<uint32_t, Voice> voices_;
    // Keyed by the clip's address, not its name; the buffers are owned here and the clips are not.
    std::unordered_map<const AudioClip*, ALuint> buffers_;
    // Stopped sources with no buffer attached, ready for StartVoice.
    std::vector<ALuint> freeSources_;
    uint32_t next_ = 1;
};

}  // namespace

// Returns null when the device, the context or the loopback extension is not available, so the
// caller must check the result.
std::unique_ptr<AudioBackend> MakeOpenALBackend(bool loopback) {
    auto b = std::make_unique<OpenALBackend>();
    if (!b->Open(loopback)) return nullptr;
    return b;
}

}  // namespace pf
