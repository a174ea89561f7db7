// Sound: clips (WAV and Ogg Vorbis, decoded once and shared), sources on scene objects, and the
// audio system that plays them. The system uses OpenAL Soft when a sound device opens; in headless
// runs, or when no device opens, a silent backend plays instead. The silent backend keeps time by
// the engine clock, so a voice stops exactly when its clip would have ended at its pitch.
//
//   AudioSource* s = go->AddComponent<AudioSource>();
//   s->SetClip(&Assets::Load<AudioClip>("sounds/shot.ogg"));
//   s->Play();                         // restarts the source's own voice
//   s->PlayOneShot(otherClip, 0.5f);   // overlaps whatever the source already plays
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <condition_variable>
#include <string>
#include <vector>

#include "engine/pool.h"

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/scene.h"

namespace pf {

// Sound: interleaved signed 16-bit samples. The name is the file name without folder and
// extension ("shot" for sounds/shot.ogg). A clip read from an Ogg file reads only the file's
// headers when it loads (channels, rate and length); its samples are decoded when first needed, so
// a sound that never plays, and every sound of a run without a sound device, is never decoded.
class AudioClip final : public Asset {
    PF_TYPE(AudioClip)
public:
    ~AudioClip() override;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Sample frames (one sample per channel each).
    size_t frames() const { return frames_; }
    // Seconds at pitch 1.
    double length() const { return sampleRate_ ? double(frames_) / sampleRate_ : 0.0; }
    // The decoded samples (decodes an Ogg clip on the first call; safe from any thread). A file
    // whose audio turns out to be broken logs an error naming it and gives no samples.
    const std::vector<int16_t>& samples() const;
    bool decoded() const { return decoded_.load(std::memory_order_acquire); }
    // The Ogg Vorbis file of a clip read from one (empty otherwise); long clips stream from it.
    const std::vector<uint8_t>& oggBytes() const { return ogg_; }
    // The file the clip was read from, for messages (empty for clips made from samples).
    const std::string& label() const { return label_; }
    // Music-length clips are played from the file a little at a time instead of decoded whole.
    static constexpr double kStreamSeconds = 8.0;
    bool streams() const { return !ogg_.empty() && length() > kStreamSeconds; }

    // Decodes a .wav (PCM 8/16/24/32-bit integer or 32-bit float) or .ogg file; throws AssetError
    // naming the file and what is wrong with it. LoadFile and OpenOgg read only an Ogg file's
    // headers; DecodeOgg decodes it at once.
    static std::unique_ptr<AudioClip> LoadFile(const std::string& fullPath, const std::string& name = "");
    // The same from a file's bytes already read (the extension of fullPath says which kind).
    static std::unique_ptr<AudioClip> FromFile(std::vector<uint8_t> bytes, const std::string& fullPath,
                                               const std::string& name = "");
    static std::unique_ptr<AudioClip> DecodeWav(const std::vector<uint8_t>& bytes, const std::string& label);
    static std::unique_ptr<AudioClip> DecodeOgg(const std::vector<uint8_t>& bytes, const std::string& label);
    static std::unique_ptr<AudioClip> OpenOgg(std::vector<uint8_t> bytes, const std::string& label);
    // A clip made from samples in memory (generated sounds, tests).
    static std::unique_ptr<AudioClip> FromSamples(const std::string& name, int channels, int sampleRate,
                                                  std::vector<int16_t> samples);

    // Backend data (the OpenAL buffer), created on first play.
    mutable uint32_t backendBuffer = 0;

private:
    int channels_ = 0;
    int sampleRate_ = 0;
    size_t frames_ = 0;
    std::string label_;  // the file, for messages
    std::vector<uint8_t> ogg_;
    mutable std::vector<int16_t> samples_;
    mutable std::atomic<bool> decoded_{true};
    mutable std::mutex decodeMutex_;
};

// How one voice sounds; a source applies its settings to all of its voices.
struct VoiceParams {
    float gain = 1;
    float pitch = 1;
    // Where a mono sound sits between the speakers: -1 all left, 0 the middle, 1 all right.
    // Stereo clips (the music) play as they are.
    float pan = 0;
    float reverbZoneMix = 1;
    bool loop = false;
};

// What actually makes the sound. Voice ids are never 0.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual uint32_t StartVoice(const AudioClip& clip, const VoiceParams& p) = 0;
    virtual void SetVoice(uint32_t voice, const VoiceParams& p) = 0;
    virtual void StopVoice(uint32_t voice) = 0;
    virtual bool VoicePlaying(uint32_t voice) = 0;
    // Seconds into the clip.
    virtual double VoiceOffset(uint32_t voice) = 0;
    virtual size_t LiveVoices() = 0;
    // Once per frame, after the game has run.
    virtual void EndFrame() {}
    // A clip is going away: stop its voices and free what the backend holds for it.
    virtual void ForgetClip(const AudioClip&) {}
    // A clip that will play later: what its first play would set up (a music stream's decoder
    // and buffers) is made now, so that play starts without it.
    virtual void Prepare(const AudioClip&) {}
    // False when the backend never reads samples (it only needs a clip's length).
    virtual bool NeedsSamples() const { return true; }
    // A loopback device: the interleaved stereo samples (left, right) it rendered at the end of
    // the last frame; null for a device that plays in real time.
    virtual const std::vector<int16_t>* LastRendered() const { return nullptr; }
    // A backend that opens its device late (see MakeDeferredBackend) opens it now.
    virtual void OpenNow() {}
};

// Plays voices by the engine clock and outputs nothing.
std::unique_ptr<AudioBackend> MakeSilentBackend();
// OpenAL Soft on the default device; null when no device opens. With loopback the device renders
// the engine frame's worth of samples at the end of each frame instead of playing in real time
// (deterministic; for tests).
std::unique_ptr<AudioBackend> MakeOpenALBackend(bool loopback = false);
// Plays silently by the engine clock until OpenNow, then opens the device `open` makes (null:
// silent for good) and moves the voices still playing onto it, each from its beginning. The web
// opens the device at the player's first touch: a browser keeps sound off until then, and making
// the audio context would cost the page's start a long task.
std::unique_ptr<AudioBackend> MakeDeferredBackend(std::function<std::unique_ptr<AudioBackend>()> open);

// The engine's audio facility, created on first use.
class AudioSystem final : public EngineModule {
public:
    AudioSystem();
    ~AudioSystem() override;
    static AudioSystem& Get();
    // The sound device opens in the background while the window and GL start; the first use of
    // the backend waits for it.
    AudioBackend& backend() {
        if (!backend_) FinishOpening();
        return *backend_;
    }
    const char* backendName() { return backend().Name(); }
    // Opens a device that waits for the player's first touch (the web's); else nothing.
    void OpenDevice() { backend().OpenNow(); }
    // Swaps the backend (tests); voices of the old one are lost.
    void SetBackend(std::unique_ptr<AudioBackend> b);
    void EndFrame() override;
    // A clip was loaded: when the backend plays samples, a short clip is decoded in the background.
    void Prefetch(const AudioClip& clip);
    // A clip is going away: drop it from the background queue and from the backend.
    void ForgetClip(const AudioClip& clip);

private:
    void FinishOpening();
    // Whether the backend reads samples, once it is known; the queue empties when it does not.
    void TellDecoder(bool wantsSamples);
    void DecodeLoop();
    void StopDecoder();
    std::unique_ptr<AudioBackend> backend_;
    std::future<std::unique_ptr<AudioBackend>> opening_;
    // The background decoder: one thread, started with the first prefetch.
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<const AudioClip*> queue_;
    const AudioClip* decoding_ = nullptr;
    bool stopDecoder_ = false;
    int wantsSamples_ = -1;  // unknown while the device opens
    std::thread decoder_;
};

class AudioSource final : public Component {
    PF_TYPE(AudioSource)
public:
    void Describe(Fields& f) override;
    // playOnAwake: starts playing each time the source becomes enabled.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Room for a few voices at once, taken as the source wakes.
    void AddWakeStorage(pool::Demand& d) const override;

    const AudioClip* clip() const { return clip_.get(); }
    void SetClip(const AudioClip* c) { clip_ = c; }
    float volume() const { return volume_; }
    void SetVolume(float v);
    float pitch() const { return pitch_; }
    void SetPitch(float p);
    float reverbZoneMix() const { return reverbZoneMix_; }
    void SetReverbZoneMix(float m);
    bool loop() const { return loop_; }
    void SetLoop(bool l);
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool p) { playOnAwake_ = p; }

    // Plays the source's clip from the start, replacing the previous Play (not one-shots).
    void Play();
    // Stops everything the source plays, one-shots included.
    void Stop();
    // True while anything plays on this source.
    bool isPlaying();
    // Plays a clip once at volume × volumeScale, overlapping whatever already plays here, placed
    // between the speakers by pan (-1 left .. 1 right).
    void PlayOneShot(const AudioClip* c, float volumeScale = 1.0f, float pan = 0.0f);

    // Voices still playing (Play and one-shots), and their settings, for checks.
    size_t playingVoices();
    struct VoiceInfo { const AudioClip* clip; VoiceParams params; double offset; };
    std::vector<VoiceInfo> voices();

private:
    struct Voice {
        uint32_t id;
        const AudioClip* clip;
        float volumeScale;
        bool oneShot;
        float pan;
    };
    VoiceParams ParamsFor(const Voice& v) const;
    void Prune();
    void ApplyToVoices();

    AssetRef<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    float reverbZoneMix_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = false;
    // In recycled storage: a sound played by an object copied during play allocates nothing.
    std::vector<Voice, PoolAllocator<Voice>> voices_;
    static constexpr size_t kVoicesKept = 8;
};

}  // namespace pf
