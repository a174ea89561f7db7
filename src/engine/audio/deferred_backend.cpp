// A sound device opened late: until it opens, voices play by the engine clock on the silent
// backend; when it opens, the voices still playing start on it from their beginning, as they
// would have in a device that was kept suspended until then.
#include <functional>
#include <unordered_map>

#include "engine/audio.h"
#include "engine/log.h"

namespace pf {

namespace {

// Voices started before the device opened carry this bit; the device's own ids never do.
constexpr uint32_t kEarly = 0x80000000u;

class DeferredBackend final : public AudioBackend {
public:
    explicit DeferredBackend(std::function<std::unique_ptr<AudioBackend>()> open)
        : open_(std::move(open)), silent_(MakeSilentBackend()) {}

    const char* Name() const override { return opened_ ? Current().Name() : "deferred"; }

    void OpenNow() override {
        if (opened_) return;
        opened_ = true;
        std::unique_ptr<AudioBackend> real = open_ ? open_() : nullptr;
        open_ = nullptr;
        if (!real) {
            Log::Info("Audio: no sound device opened; playing silently");
            return;  // the silent backend plays on
        }
        device_ = std::move(real);
        // The early voices still playing move over; the ended ones are dropped.
        for (auto it = early_.begin(); it != early_.end();) {
            Early& e = it->second;
            e.inner = silent_->VoicePlaying(e.inner) ? device_->StartVoice(*e.clip, e.params) : 0;
            it = e.inner ? std::next(it) : early_.erase(it);
        }
        silent_.reset();
    }

    uint32_t StartVoice(const AudioClip& clip, const VoiceParams& p) override {
        uint32_t inner = Current().StartVoice(clip, p);
        if (opened_ || !inner) return inner;
        uint32_t id = kEarly | next_++;
        early_[id] = Early{&clip, p, inner};
        return id;
    }
    void SetVoice(uint32_t id, const VoiceParams& p) override {
        if (Early* e = Find(id)) e->params = p;
        if (uint32_t inner = Inner(id)) Current().SetVoice(inner, p);
    }
    void StopVoice(uint32_t id) override {
        if (uint32_t inner = Inner(id)) Current().StopVoice(inner);
        early_.erase(id);
    }
    bool VoicePlaying(uint32_t id) override {
        uint32_t inner = Inner(id);
        return inner && Current().VoicePlaying(inner);
    }
    double VoiceOffset(uint32_t id) override {
        uint32_t inner = Inner(id);
        return inner ? Current().VoiceOffset(inner) : 0.0;
    }
    size_t LiveVoices() override { return Current().LiveVoices(); }
    void EndFrame() override {
        Current().EndFrame();
        if (device_) std::erase_if(early_, [&](const auto& kv) { return !device_->VoicePlaying(kv.second.inner); });
    }
    void ForgetClip(const AudioClip& clip) override {
        std::erase_if(early_, [&](const auto& kv) { return kv.second.clip == &clip; });
        Current().ForgetClip(clip);
    }
    void Prepare(const AudioClip& clip) override { Current().Prepare(clip); }
    bool NeedsSamples() const override { return !opened_ || Current().NeedsSamples(); }
    const std::vector<int16_t>* LastRendered() const override { return Current().LastRendered(); }

private:
    struct Early {
        const AudioClip* clip;
        VoiceParams params;
        uint32_t inner;  // its id in the backend that plays it now
    };
    AudioBackend& Current() const { return device_ ? *device_ : *silent_; }
    Early* Find(uint32_t id) {
        auto it = early_.find(id);
        return it == early_.end() ? nullptr : &it->second;
    }
    uint32_t Inner(uint32_t id) {
        if (!(id & kEarly)) return id;
        Early* e = Find(id);
        return e ? e->inner : 0;
    }

    std::function<std::unique_ptr<AudioBackend>()> open_;
    std::unique_ptr<AudioBackend> silent_;
    std::unique_ptr<AudioBackend> device_;
    bool opened_ = false;
    // The voices started before the device opened, by the ids their callers hold; an entry goes
    // when its voice is stopped or its clip forgotten (only these few voices are mapped).
    std::unordered_map<uint32_t, Early> early_;
    uint32_t next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeDeferredBackend(std::function<std::unique_ptr<AudioBackend>()> open) {
    return std::make_unique<DeferredBackend>(std::move(open));
}

}  // namespace pf
