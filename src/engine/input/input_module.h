// The input facility behind engine/input.h: the raw event queue, the per-frame touch and key
// state, the SDL translation in window runs, and recording / replay.
#pragma once
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/event.h"
#include "engine/input.h"

namespace pf {

struct RawInputEvent {
    enum Kind { TouchEv, KeyEv, PointerEv, CancelEv, FocusLostEv } kind = TouchEv;
    int id = 0;        // finger id, or the key
    Vec2 pos{0};
    int value = 0;     // touch phase, or key down (1) / up (0)
};

class InputModule : public EngineModule {
public:
    InputModule();
    ~InputModule() override;
    static InputModule& Get();

    int Order() const override { return -1000; }  // before anything reads input
    void PollInput() override;

    void Push(const RawInputEvent& e) { queue_.push_back(e); }

    const std::vector<Touch>& touches() const { return touches_; }
    bool key(Key k) const { return keys_[static_cast<int>(k)]; }
    bool keyPrev(Key k) const { return prevKeys_[static_cast<int>(k)]; }
    Vec2 pointer() const { return pointer_; }
    int primaryFinger() const;

    bool recording() const { return record_.is_open(); }
    std::string EndRecording();
    bool replaying() const { return replayMode_; }
    bool replayFinished() const { return replayMode_ && replayNext_ >= replay_.size(); }
    double FrameTime(double measured) const;
    Event<>& focusLost() { return focusLost_; }

private:
    void PollSdl();
    void TakeFrameEvents(std::vector<RawInputEvent>& out);
    void Apply(const std::vector<RawInputEvent>& events);
    void OpenRecording(const std::string& file);
    void LoadReplay(const std::string& file);
    void WriteFrame(const std::vector<RawInputEvent>& events);
    int SdlFinger(int64_t touchId, int64_t fingerId, bool create);

    std::vector<RawInputEvent> queue_;
    std::vector<Touch> touches_;
    bool keys_[static_cast<int>(Key::Count)] = {};
    bool prevKeys_[static_cast<int>(Key::Count)] = {};
    Vec2 pointer_{0};

    std::ofstream record_;
    std::string recordFile_;
    std::string recordError_;  // why writing the recording failed, "" while it has not
    int recordedSinceFlush_ = 0;
    struct ReplayFrame {
        double dt = 0;
        std::vector<RawInputEvent> events;
    };
    std::vector<ReplayFrame> replay_;
    size_t replayNext_ = 0;
    bool replayMode_ = false;
    bool warnedDt_ = false;

    std::map<std::pair<int64_t, int64_t>, int> sdlFingers_;
    Event<> focusLost_;
    bool hadFocus_ = false;  // the window had the keyboard focus at the last look
};

}  // namespace pf
