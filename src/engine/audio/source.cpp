// The audio system module and sound sources.
#include <algorithm>

#include "engine/audio.h"
#include "engine/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace pf {

// ---- system -----------------------------------------------------------------------------------

AudioSystem::AudioSystem() {
    bool headless = Engine::Running() && Engine::Get().options().headless;
    if (headless) {
        backend_ = MakeSilentBackend();
        return;
    }
#ifdef __EMSCRIPTEN__
    backend_ = MakeDeferredBackend([] { return MakeOpenALBackend(false); });
#else
    opening_ = std::async(std::launch::async, [this] {
        std::unique_ptr<AudioBackend> b = MakeOpenALBackend(false);
        TellDecoder(b && b->NeedsSamples());
        return b;
    });
#endif
}

void AudioSystem::FinishOpening() {
    if (opening_.valid()) backend_ = opening_.get();
    if (!backend_) {
        Log::Info("Audio: no sound device opened; playing silently");
        backend_ = MakeSilentBackend();
    }
    TellDecoder(backend_->NeedsSamples());
}

void AudioSystem::TellDecoder(bool wantsSamples) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        wantsSamples_ = wantsSamples ? 1 : 0;
        if (!wantsSamples) queue_.clear();
    }
    queueCv_.notify_all();
}

AudioSystem::~AudioSystem() {
    StopDecoder();
    if (opening_.valid()) opening_.get();  // close a device that opened but was never used
}

void AudioSystem::StopDecoder() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopDecoder_ = true;
        queue_.clear();
    }
    queueCv_.notify_all();
    if (decoder_.joinable()) decoder_.join();
}

void AudioSystem::Prefetch(const AudioClip& clip) {
    if (clip.decoded() || clip.streams()) return;
#ifdef __EMSCRIPTEN__
    (void)clip;  // no threads on the web: clips decode when first played
#else
    // While the device still opens the clip waits in the queue, and the decoder waits for the
    // device: a scene's load never waits for it.
    if (backend_ && !backend_->NeedsSamples()) return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (stopDecoder_ || wantsSamples_ == 0) return;
    queue_.push_back(&clip);
    if (!decoder_.joinable()) decoder_ = std::thread([this] { DecodeLoop(); });
    queueCv_.notify_one();
#endif
}

void AudioSystem::DecodeLoop() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
        queueCv_.wait(lock, [this] { return stopDecoder_ || (!queue_.empty() && wantsSamples_ >= 0); });
        if (stopDecoder_) return;
        decoding_ = queue_.front();
        queue_.pop_front();
        lock.unlock();
        decoding_->samples();
        lock.lock();
        decoding_ = nullptr;
        queueCv_.notify_all();
    }
}

void AudioSystem::ForgetClip(const AudioClip& clip) {
    {
        std::unique_lock<std::mutex> lock(queueMutex_);
        std::erase(queue_, &clip);
        queueCv_.wait(lock, [&] { return decoding_ != &clip; });
    }
    if (backend_) backend_->ForgetClip(clip);  // a backend still opening has never seen it
}

AudioSystem& AudioSystem::Get() { return Engine::Get().Module<AudioSystem>(); }

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> b) {
    if (!b) return;
    if (opening_.valid()) opening_.get();
    backend_ = std::move(b);
    TellDecoder(backend_->NeedsSamples());
}

void AudioSystem::EndFrame() { backend().EndFrame(); }

#ifdef __EMSCRIPTEN__
// The page calls this at the player's first touch, click or key, inside the event: a browser lets
// sound start only from there. 0 while the game is not running yet (the page tries again).
extern "C" EMSCRIPTEN_KEEPALIVE int pf_open_sound() {
    if (!Engine::Running()) return 0;
    AudioSystem::Get().OpenDevice();
    return 1;
}
#endif

// Start opening the device first thing, so that it opens while the window and GL start; a
// missing device is reported once, when the game first uses sound.
PF_BOOT_HOOK(audio_system, 5, [](Engine& e) { e.Module<AudioSystem>(); });

// ---- source -----------------------------------------------------------------------------------

PF_REGISTER_COMPONENT(AudioSource);

void AudioSource::Describe(Fields& f) {
    f("clip", clip_);
    f("volume", volume_);
    f("pitch", pitch_);
    f("reverbZoneMix", reverbZoneMix_);
    f("loop", loop_);
    f("playOnAwake", playOnAwake_);
}

void AudioSource::OnEnable() {
    if (voices_.capacity() < kVoicesKept) voices_.reserve(kVoicesKept);
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::AddWakeStorage(pool::Demand& d) const { d.Add(kVoicesKept * sizeof(Voice)); }

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

VoiceParams AudioSource::ParamsFor(const Voice& v) const {
    VoiceParams p;
    p.gain = volume_ * v.volumeScale;
    p.pitch = pitch_;
    p.reverbZoneMix = reverbZoneMix_;
    p.loop = v.oneShot ? false : loop_;
    p.pan = v.pan;
    return p;
}

void AudioSource::Prune() {
    if (voices_.empty()) return;
    auto& b = AudioSystem::Get().backend();
    std::erase_if(voices_, [&](const Voice& v) { return !b.VoicePlaying(v.id); });
}

void AudioSource::ApplyToVoices() {
    if (voices_.empty()) return;
    auto& b = AudioSystem::Get().backend();
    for (auto& v : voices_) b.SetVoice(v.id, ParamsFor(v));
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyToVoices();
}

void AudioSource::SetPitch(float p) {
    pitch_ = std::clamp(p, -3.0f, 3.0f);
    ApplyToVoices();
}

void AudioSource::SetReverbZoneMix(float m) {
    reverbZoneMix_ = std::clamp(m, 0.0f, 1.1f);
    ApplyToVoices();
}

void AudioSource::SetLoop(bool l) {
    loop_ = l;
    ApplyToVoices();
}

void AudioSource::Play() {
    auto& b = AudioSystem::Get().backend();
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.oneShot) return false;
        b.StopVoice(v.id);
        return true;
    });
    const AudioClip* c = clip_.get();
    if (!c) return;
    Voice v{0, c, 1.0f, false, 0.0f};
    v.id = b.StartVoice(*c, ParamsFor(v));
    if (v.id) voices_.push_back(v);
}

void AudioSource::Stop() {
    if (voices_.empty()) return;
    auto& b = AudioSystem::Get().backend();
    for (auto& v : voices_) b.StopVoice(v.id);
    voices_.clear();
}

bool AudioSource::isPlaying() {
    Prune();
    return !voices_.empty();
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale, float pan) {
    if (!c) return;
    Prune();
    auto& b = AudioSystem::Get().backend();
    Voice v{0, c, std::max(0.0f, volumeScale), true, std::clamp(pan, -1.0f, 1.0f)};
    v.id = b.StartVoice(*c, ParamsFor(v));
    if (v.id) voices_.push_back(v);
}

size_t AudioSource::playingVoices() {
    Prune();
    return voices_.size();
}

std::vector<AudioSource::VoiceInfo> AudioSource::voices() {
    Prune();
    std::vector<VoiceInfo> out;
    auto& b = AudioSystem::Get().backend();
    for (auto& v : voices_) out.push_back({v.clip, ParamsFor(v), b.VoiceOffset(v.id)});
    return out;
}

}  // namespace pf
