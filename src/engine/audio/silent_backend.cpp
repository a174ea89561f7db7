// The silent backend: voices advance with the engine clock at their pitch and end when their clip
// would have ended. Nothing is output, so headless runs and machines without sound behave alike.
#include <cmath>
#include <algorithm>
#include <vector>

#include "engine/audio.h"

namespace pf {

namespace {

class SilentBackend final : public AudioBackend {
public:
    SilentBackend() { voices_.reserve(kVoicesKept); }
    const char* Name() const override { return "silent"; }
    bool NeedsSamples() const override { return false; }  // only lengths: nothing is decoded

    uint32_t StartVoice(const AudioClip& clip, const VoiceParams& p) override {
        uint32_t id = next_++;
        voices_.push_back(Voice{id, &clip, clip.length(), p, Now(), 0.0});
        return id;
    }
    void SetVoice(uint32_t id, const VoiceParams& p) override {
        Voice* v = Find(id);
        if (!v) return;
        Rebase(*v);
        v->params = p;
    }
    void StopVoice(uint32_t id) override {
        if (Voice* v = Find(id)) Erase(*v);
    }
    bool VoicePlaying(uint32_t id) override {
        Voice* v = Find(id);
        if (!v) return false;
        if (Ended(*v)) {
            Erase(*v);
            return false;
        }
        return true;
    }
    double VoiceOffset(uint32_t id) override {
        const Voice* v = Find(id);
        if (!v) return 0.0;
        double off = RawOffset(*v);
        if (v->params.loop && v->length > 0) return std::fmod(off, v->length);
        return std::min(off, v->length);
    }
    size_t LiveVoices() override {
        EndFrame();
        return voices_.size();
    }
    void EndFrame() override {
        std::erase_if(voices_, [](const Voice& v) { return Ended(v); });
    }
    void ForgetClip(const AudioClip& c) override {
        std::erase_if(voices_, [&](const Voice& v) { return v.clip == &c; });
    }

private:
    struct Voice {
        uint32_t id;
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

    Voice* Find(uint32_t id) {
        for (auto& v : voices_)
            if (v.id == id) return &v;
        return nullptr;
    }
    void Erase(Voice& v) {
        v = voices_.back();  // order does not matter
        voices_.pop_back();
    }

    // A handful of voices at a time: a plain list, reused, so that playing allocates nothing.
    std::vector<Voice> voices_;
    static constexpr size_t kVoicesKept = 64;  // room from the start: a busy fight never grows it
    uint32_t next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace pf
