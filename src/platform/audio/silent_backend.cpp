// The silent backend: voices advance with the engine clock at their pitch and end when their clip
// would have ended. Nothing is output, so headless runs and machines without sound behave alike.
#include <cmath>
#include <unordered_map>

#include "platform/audio.h"

namespace pf {

namespace {

class SilentBackend final : public AudioBackend {
public:
    const char* Name() const override { return "silent"; }
    bool NeedsSamples() const override { return false; }  // only lengths: nothing is decoded

    uint32_t StartVoice(const AudioClip& clip, const VoiceParams& p) override {
        uint32_t id = next_++;
        voices_[id] = Voice{&clip, clip.length(), p, Now(), 0.0};
        return id;
    }
    void SetVoice(uint32_t id, const VoiceParams& p) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Rebase(it->second);
        it->second.params = p;
    }
    void StopVoice(uint32_t id) override { voices_.erase(id); }
    bool VoicePlaying(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return false;
        if (Ended(it->second)) {
            voices_.erase(it);
            return false;
        }
        return true;
    }
    double VoiceOffset(uint32_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return 0.0;
        const Voice& v = it->second;
        double off = RawOffset(v);
        if (v.params.loop && v.length > 0) return std::fmod(off, v.length);
        return std::min(off, v.length);
    }
    size_t LiveVoices() override {
        EndFrame();
        return voices_.size();
    }
    void EndFrame() override {
        for (auto it = voices_.begin(); it != voices_.end();)
            it = Ended(it->second) ? voices_.erase(it) : std::next(it);
    }
    void ForgetClip(const AudioClip& c) override {
        for (auto it = voices_.begin(); it != voices_.end();)
            it = it->second.clip == &c ? voices_.erase(it) : std::next(it);
    }

private:
    struct Voice {
        const AudioClip* clip;
        double length;
        VoiceParams params;
        int64_t since;   // engine ticks when offset was last fixed
        double offset;   // seconds into the clip at `since`
    };
    static int64_t Now() { return Engine::Running() ? Engine::Get().nowTicks() : 0; }
    static double RawOffset(const Voice& v) {
        return v.offset + double(Now() - v.since) * 1e-9 * std::max(0.0f, v.params.pitch);
    }
    static void Rebase(Voice& v) {
        v.offset = RawOffset(v);
        v.since = Now();
    }
    static bool Ended(const Voice& v) { return !v.params.loop && RawOffset(v) >= v.length; }

    std::unordered_map<uint32_t, Voice> voices_;
    uint32_t next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace pf
