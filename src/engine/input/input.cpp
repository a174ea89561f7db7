/*
 * Turns window events, injected input or a recording into one list of raw events per frame and
 * keeps the touches, keys and pointer that the game reads. The Inject functions and PollSdl queue
 * events; PollInput, run once a frame, picks those the frame may show (or takes the replay's next
 * frame), writes them to the recording if one is open, and applies them. The query functions at
 * the end read only the applied state, so new input shows after the next PollInput. The recording
 * stores events after they were spread over frames, which is why a replay skips that step.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/camera.h"
#include "engine/files.h"
#include "engine/input/input_module.h"
#include "engine/scratch.h"
#include "engine/log.h"
#include "engine/render.h"

namespace pf {

namespace {

// Count stands last in the enum, so this sizes the name table and bounds each key index.
constexpr int kKeyCount = static_cast<int>(Key::Count);

// Indexed by the value of Key, so the order must match the enum. Recordings store these names:
// renaming one makes older recordings that use it fail to load.
const char* const kKeyNames[kKeyCount] = {
    "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Up", "Down", "Left", "Right", "Space", "Return", "Escape", "Backspace", "Tab", "LeftShift",
    "F3"};

// Letters and 1 to 9 are consecutive both in SDL and in Key, so an offset is enough:
// SDL_SCANCODE_C is A + 2, which gives Key::C. Scancodes name the place on the keyboard, not the
// letter printed there.
Key FromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
    switch (s) {
        // SDL puts 0 after 9 while Key puts Num0 before Num1, so it cannot share the range above.
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_F3: return Key::F3;
        default: return Key::Unknown;
    }
}

// True for events that TakeFrameEvents allows once per frame for a finger or key. Moved and
// Stationary do not count, so many moves can be merged into one frame.
bool IsPhaseChange(const RawInputEvent& e) {
    if (e.kind == RawInputEvent::KeyEv) return true;
    if (e.kind != RawInputEvent::TouchEv) return false;
    auto p = static_cast<TouchPhase>(e.value);
    return p == TouchPhase::Began || p == TouchPhase::Ended || p == TouchPhase::Canceled;
}

// The recording's form of one event, a list led by its kind: finger 2 landing at (10, 20) becomes
// ["t", 2, 10.0, 20.0, 0]. EventFromJson must read what this writes, and the phase is stored as
// its enum number, so renumbering TouchPhase changes the meaning of old recordings.
nlohmann::json EventToJson(const RawInputEvent& e) {
    switch (e.kind) {
        case RawInputEvent::TouchEv: return {"t", e.id, e.pos.x, e.pos.y, e.value};
        case RawInputEvent::KeyEv: return {"k", kKeyNames[e.id], e.value};
        case RawInputEvent::PointerEv: return {"p", e.pos.x, e.pos.y};
        case RawInputEvent::CancelEv: return {"c"};
        case RawInputEvent::FocusLostEv: return {"f"};
    }
    return nullptr;
}

// A whole number of the int range in a recording (a float there would overflow the conversion).
int WholeNumber(const nlohmann::json& j, const char* what) {
    // Unsigned values need their own comparison: 18446744073709551615 read as int64_t is -1, which
    // would pass both signed limits.
    if (!j.is_number_integer() || j.get<int64_t>() < std::numeric_limits<int>::min() ||
        (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                : j.get<int64_t>() > std::numeric_limits<int>::max()))
        throw std::runtime_error(std::string(what) + " must be a whole number of the int range");
    return j.get<int>();
}

// The bound also keeps infinities and huge values out of the float sums that Apply does for
// positions and movement.
float Coordinate(const nlohmann::json& j) {
    if (!j.is_number()) throw std::runtime_error("a position must be a number");
    double v = j.get<double>();
    if (!std::isfinite(v) || std::abs(v) > 1e6) throw std::runtime_error("a position must be within +-1e6 pixels");
    return static_cast<float>(v);
}

// The seed a recording was made with: a whole number from 0 to 2^64 - 1.
uint64_t RecordedSeed(const nlohmann::json& j) {
    // The parser stores non-negative whole numbers as unsigned, which keeps seeds above the
    // int64_t range exact; the second test admits a non-negative value held as signed.
    if (!j.is_number_unsigned() && !(j.is_number_integer() && j.get<int64_t>() >= 0))
        throw std::runtime_error("\"seed\" must be a whole number from 0 to 18446744073709551615");
    return j.get<uint64_t>();
}

// The fingers down after each frame of a recording, kept to refuse one that holds more than the
// game takes. Linear: never more than kMaxFingers entries.
struct FingersDown {
    std::vector<int> down;
    // Follows the rules of InputModule::Apply: a cancel lifts every finger, the end of a finger
    // that is not down does nothing, and a second Began for one that is down is not counted again.
    void Apply(const RawInputEvent& e) {
        if (e.kind == RawInputEvent::CancelEv) down.clear();
        if (e.kind != RawInputEvent::TouchEv) return;
        auto it = std::find(down.begin(), down.end(), e.id);
        auto phase = static_cast<TouchPhase>(e.value);
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            if (it != down.end()) down.erase(it);
        } else if (phase == TouchPhase::Began && it == down.end()) {
            if (static_cast<int>(down.size()) >= Input::kMaxFingers)
                throw std::runtime_error("more than " + std::to_string(Input::kMaxFingers) +
                                         " fingers down at once (finger " + std::to_string(e.id) + ")");
            down.push_back(e.id);
        }
    }
};

// Reads back what EventToJson writes and throws on anything else; LoadReplay adds the file and
// line to the message. The list's size is checked before its elements are indexed, because
// indexing a const JSON list past its end is undefined.
RawInputEvent EventFromJson(const nlohmann::json& j) {
    if (!j.is_array() || j.empty() || !j[0].is_string()) throw std::runtime_error("an event must be a list starting with its kind");
    std::string k = j[0].get<std::string>();
    RawInputEvent e;
    if (k == "t") {
        if (j.size() != 5) throw std::runtime_error("a touch event is [\"t\", finger, x, y, phase]");
        e.kind = RawInputEvent::TouchEv;
        e.id = WholeNumber(j[1], "a finger");
        e.pos = {Coordinate(j[2]), Coordinate(j[3])};
        e.value = WholeNumber(j[4], "a touch phase");
        if (e.value < 0 || e.value > 4) throw std::runtime_error("touch phase must be 0..4");
    } else if (k == "k") {
        if (j.size() != 3) throw std::runtime_error("a key event is [\"k\", key, down]");
        e.kind = RawInputEvent::KeyEv;
        // A key that is not a string makes get throw, which LoadReplay reports like the other
        // errors.
        Key key = Input::KeyFromName(j[1].get<std::string>());
        if (key == Key::Unknown) throw std::runtime_error("unknown key '" + j[1].get<std::string>() + "'");
        e.id = static_cast<int>(key);
        // Any number but 0 counts as down.
        e.value = WholeNumber(j[2], "a key's state") ? 1 : 0;
    } else if (k == "p") {
        if (j.size() != 3) throw std::runtime_error("a pointer event is [\"p\", x, y]");
        e.kind = RawInputEvent::PointerEv;
        e.pos = {Coordinate(j[1]), Coordinate(j[2])};
    } else if (k == "c") {
        e.kind = RawInputEvent::CancelEv;
    } else if (k == "f") {
        e.kind = RawInputEvent::FocusLostEv;
    } else {
        throw std::runtime_error("unknown event kind '" + k + "'");
    }
    return e;
}

}  // namespace

// The replay is read whole before the recording is opened, as opening truncates its file. Both may
// be set at once: the replayed frames are then recorded again.
InputModule::InputModule() {
    const auto& o = Engine::Get().options();
    if (!o.replayFile.empty()) LoadReplay(o.replayFile);
    if (!o.recordFile.empty()) OpenRecording(o.recordFile);
}

// A failed write is not told here; whoever wants to know calls EndRecording first.
InputModule::~InputModule() {
    if (record_.is_open()) {
        record_.flush();
        record_.close();
    }
}

InputModule& InputModule::Get() { return Engine::Get().Module<InputModule>(); }

// Starts the file with a head line holding the format mark and the seed, which LoadReplay looks
// for before any frame. Throws if the file cannot be opened or the head cannot be written.
void InputModule::OpenRecording(const std::string& file) {
    record_.open(file, std::ios::out | std::ios::trunc);
    if (!record_) throw std::runtime_error("--record " + file + ": cannot be written (" + std::strerror(errno) + ")");
    recordFile_ = file;
    nlohmann::json head = {{"partforgeInput", 1}, {"seed", Engine::Get().options().seed}};
    record_ << head.dump() << '\n';
    // A file that opens but takes nothing (a kernel file, a full disk) is refused at the start.
    if (!record_.flush()) throw std::runtime_error("--record " + file + ": cannot be written (" + std::strerror(errno) + ")");
}

// May be called when nothing is recorded, or more than once: the file is closed the first time,
// and recordError_ stays set, so a failure that WriteFrame met earlier is still returned here.
std::string InputModule::EndRecording() {
    if (record_.is_open()) {
        if (!record_.flush()) recordError_ = std::strerror(errno);
        record_.close();
        if (!recordError_.empty()) Log::Error("--record " + recordFile_ + ": writing failed; recording stopped");
    }
    return recordError_.empty() ? "" : "--record " + recordFile_ + ": writing failed (" + recordError_ + ")";
}

// Checks the whole recording up front, so that a bad line stops the start and not a run halfway
// through. The first non-empty line must be the head, each further one is a frame. replayMode_ is
// set only at the end, after every line was accepted.
void InputModule::LoadReplay(const std::string& file) {
    auto text = Files::ReadText(file);
    if (!text) throw std::runtime_error("--replay " + file + ": cannot be read");
    size_t lineNo = 0, start = 0;
    bool sawHead = false;
    FingersDown fingers;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        // The last line may lack its line break; start then lands past the end and the loop stops.
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Empty lines are skipped but counted, so error messages give the line number an editor
        // shows.
        if (line.empty()) continue;
        try {
            auto j = nlohmann::json::parse(line);
            if (!sawHead) {
                if (!j.is_object() || !j.contains("partforgeInput"))
                    throw std::runtime_error("not an input recording (the first line has no \"partforgeInput\")");
                sawHead = true;
                // Another seed only earns a warning, since the input can still be fed; a head
                // without a seed is accepted silently.
                if (j.contains("seed") && RecordedSeed(j["seed"]) != Engine::Get().options().seed)
                    Log::Warn("--replay " + file + ": recorded with seed " + std::to_string(RecordedSeed(j["seed"])) +
                              ", replayed with seed " + std::to_string(Engine::Get().options().seed) +
                              "; the run will differ");
                continue;
            }
            if (!j.is_object() || !j.contains("dt")) throw std::runtime_error("a frame needs \"dt\"");
            ReplayFrame f;
            if (!j["dt"].is_number() || !std::isfinite(j["dt"].get<double>()) || j["dt"].get<double>() < 0)
                throw std::runtime_error("\"dt\" must be a number of seconds >= 0");
            f.dt = j["dt"].get<double>();
            if (j.contains("e")) {
                if (!j["e"].is_array()) throw std::runtime_error("\"e\" must be a list of events");
                for (auto& ev : j["e"]) {
                    f.events.push_back(EventFromJson(ev));
                    // One tracker runs across all frames, since a finger may land in one frame and
                    // lift many frames later.
                    fingers.Apply(f.events.back());
                }
            }
            replay_.push_back(std::move(f));
        } catch (const std::exception& e) {
            throw std::runtime_error("--replay " + file + " line " + std::to_string(lineNo) + ": " + e.what());
        }
    }
    if (!sawHead) throw std::runtime_error("--replay " + file + ": empty file, not an input recording");
    replayMode_ = true;
}

// Looks at the coming frame without consuming it; PollInput moves replayNext_ on. So the loop must
// ask before it runs the frame. Past the last recorded frame the measured time is used again.
double InputModule::FrameTime(double measured) const {
    if (replayMode_ && replayNext_ < replay_.size()) return replay_[replayNext_].dt;
    return measured;
}

// The mouse (finger 0) wins wherever it stands in the list, then the finger that landed first
// among those left; -1 when there are no touches. A touch that ended this frame is still listed,
// which lets GetMouseButtonUp see it.
int InputModule::primaryFinger() const {
    for (auto& t : touches_)
        if (t.fingerId == 0) return 0;
    return touches_.empty() ? -1 : touches_[0].fingerId;
}

// Maps SDL's pair of touch device and finger to a small id of our own, the lowest free one from 1,
// as 0 is the mouse. With 1 and 2 down, lifting 1 and landing another finger gives 1 again. Only a
// landing creates an id; for other events an unknown finger gives -1 and PollSdl drops it.
int InputModule::SdlFinger(int64_t touchId, int64_t fingerId, bool create) {
    auto key = std::make_pair(touchId, fingerId);
    auto it = sdlFingers_.find(key);
    if (it != sdlFingers_.end()) return it->second;
    if (!create) return -1;
    int id = 1;
    for (;; ++id) {
        bool used = false;
        for (auto& [k, v] : sdlFingers_)
            if (v == id) used = true;
        if (!used) break;
    }
    sdlFingers_[key] = id;
    return id;
}

// Moves SDL's waiting input events into the queue as raw events; nothing is applied here. It
// returns early when headless or before video is up, as there is no window input to read then.
void InputModule::PollSdl() {
    if (Engine::Get().options().headless) return;
    // SDL video belongs to the thread that opens the window until it is open: no events before.
    if (auto* rm = Engine::Get().FindModule<RenderModule>(); rm && rm->windowOpening()) return;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
#ifndef __EMSCRIPTEN__
    // A window that had the keyboard focus and lost it: the game hears it (the page's own hide
    // stands for it in a browser).
    bool focus = SDL_GetKeyboardFocus() != nullptr;
    // Only the change from focused to unfocused is reported, so a window that never had the focus,
    // or stays without it, raises nothing.
    if (hadFocus_ && !focus) Input::ReportFocusLost();
    hadFocus_ = focus;
#endif
    // Only the input events: window and quit events stay queued for the window's owner.
    SDL_Event ev[64];
    // Positions are scaled to the Screen size, which may differ from the window's size in SDL
    // units.
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    auto mousePos = [&](Uint32 windowId, int x, int y) {
        float sx = 1, sy = 1;
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int ww = 0, wh = 0;
            // With an 800x600 screen shown in a 400x300 window, both scales are 2: a click at
            // (100, 50) from the top left becomes (200, 500) from the bottom left. An unknown
            // window or a zero size keeps the scale at 1.
            SDL_GetWindowSize(w, &ww, &wh);
            if (ww > 0 && wh > 0) {
                sx = W / static_cast<float>(ww);
                sy = H / static_cast<float>(wh);
            }
        }
        return Vec2(static_cast<float>(x) * sx, H - static_cast<float>(y) * sy);
    };
    for (;;) {
        // Takes up to 64 events at a time until none are left; a negative result, SDL's error,
        // also ends the loop.
        int n = SDL_PeepEvents(ev, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_MULTIGESTURE);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = ev[i];
            RawInputEvent r;
            switch (e.type) {
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // A real touch screen also sends these for its fingers: take the fingers only.
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                    r.kind = RawInputEvent::TouchEv;
                    r.id = 0;
                    r.pos = mousePos(e.button.windowID, e.button.x, e.button.y);
                    r.value = static_cast<int>(e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended);
                    Push(r);
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    r.pos = mousePos(e.motion.windowID, e.motion.x, e.motion.y);
                    // With the left button held, motion is finger 0 moving; otherwise it only
                    // moves the pointer and makes no touch.
                    if (e.motion.state & SDL_BUTTON_LMASK) {
                        r.kind = RawInputEvent::TouchEv;
                        r.id = 0;
                        r.value = static_cast<int>(TouchPhase::Moved);
                    } else {
                        r.kind = RawInputEvent::PointerEv;
                    }
                    Push(r);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // Fingers SDL makes up from the mouse would press twice.
                    if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                    int id = SdlFinger(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                    if (id < 0) break;
                    r.kind = RawInputEvent::TouchEv;
                    r.id = id;
                    // SDL gives finger positions as fractions of the window from the top left:
                    // (0.25, 0.25) on 800x600 is (200, 450) here.
                    r.pos = {e.tfinger.x * W, (1.0f - e.tfinger.y) * H};
                    r.value = static_cast<int>(e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                        : TouchPhase::Moved);
                    // The id is free at once, though its Ended is still queued. A finger landing
                    // right after may get the same id; TakeFrameEvents then holds its Began back a
                    // frame.
                    if (e.type == SDL_FINGERUP) sdlFingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
                    Push(r);
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    // A repeat is no new press, and as a key event it would count as a change and
                    // hold back the key's real release.
                    if (e.key.repeat) break;
                    Key k = FromScancode(e.key.keysym.scancode);
                    if (k == Key::Unknown) break;
                    r.kind = RawInputEvent::KeyEv;
                    r.id = static_cast<int>(k);
                    r.value = e.type == SDL_KEYDOWN ? 1 : 0;
                    Push(r);
                    break;
                }
                // The range asked for also covers text, wheel and controller events; they are
                // taken off SDL's queue and dropped here.
                default: break;
            }
        }
    }
}

// Takes the queued events this frame can show: a finger or key changes phase at most once per
// frame; later events of that finger or key wait for the next frame, in order.
void InputModule::TakeFrameEvents(std::vector<RawInputEvent>& out) {
    // Kept lists: a frame of input allocates nothing.
    Scratch<RawInputEvent> laterList;
    Scratch<int> changedFingersList, blockedFingersList, changedKeysList, blockedKeysList;
    std::vector<RawInputEvent>& later = *laterList;
    std::vector<int>& changedFingers = *changedFingersList;
    std::vector<int>& blockedFingers = *blockedFingersList;
    std::vector<int>& changedKeys = *changedKeysList;
    std::vector<int>& blockedKeys = *blockedKeysList;
    auto has = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    // NOTE: only fingers that are down or land this frame are tracked, so the lists stay within
    // twice kMaxFingers and a frame of many events stays linear. Other touch events go straight
    // on: the frame ignores them (a finger that is not down, or one more than a hand holds).
    int room = Input::kMaxFingers;
    // Runs before Apply, so touches_ still holds those that ended last frame; they no longer take
    // up room.
    for (const Touch& t : touches_) room -= t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    auto isDown = [&](int id) {
        for (const Touch& t : touches_)
            if (t.fingerId == id) return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        return false;
    };
    bool blockAll = false;
    for (auto& e : queue_) {
        if (blockAll) {
            later.push_back(e);
            continue;
        }
        if (e.kind == RawInputEvent::TouchEv) {
            // A finger that is neither down nor already changed this frame is tracked only if it
            // lands and there is room.
            if (!has(changedFingers, e.id) && !isDown(e.id)) {
                if (static_cast<TouchPhase>(e.value) != TouchPhase::Began || room <= 0) {
                    out.push_back(e);
                    continue;
                }
                --room;
            }
            // Once one event of a finger waits, its later ones must wait too, even moves, or they
            // would overtake it. For Began, Moved, Ended, Began the first frame takes Began and
            // Moved, the second Ended, the third the last Began.
            if (has(blockedFingers, e.id) || (IsPhaseChange(e) && has(changedFingers, e.id))) {
                if (!has(blockedFingers, e.id)) blockedFingers.push_back(e.id);
                later.push_back(e);
                continue;
            }
            auto phase = static_cast<TouchPhase>(e.value);
            // An end that gets this far belongs to a finger from an earlier frame, as one that
            // landed this frame has its end held back. Its place can be taken by a later landing
            // in the same frame, which agrees with the count in Apply.
            if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) ++room;  // it was down
            if (IsPhaseChange(e)) changedFingers.push_back(e.id);
        } else if (e.kind == RawInputEvent::KeyEv) {
            // Every key event is a change, so one per key and frame goes through: a quick tap is
            // down in one frame and up in the next.
            if (has(blockedKeys, e.id) || has(changedKeys, e.id)) {
                if (!has(blockedKeys, e.id)) blockedKeys.push_back(e.id);
                later.push_back(e);
                continue;
            }
            changedKeys.push_back(e.id);
        } else if (e.kind == RawInputEvent::CancelEv) {
            // A cancel waits if something changed this frame; otherwise it would wipe out a press
            // before the game saw it. Everything queued after it waits as well, to keep the order.
            if (!changedFingers.empty() || !changedKeys.empty()) {
                blockAll = true;
                later.push_back(e);
                continue;
            }
            blockAll = true;  // everything after a cancel starts on the next frame
        }
        out.push_back(e);
    }
    // The events held back become the start of the next frame's queue, still in the order they
    // came.
    queue_.swap(later);
}

// Turns last frame's state into this frame's: ended touches are removed, the rest reset, old keys
// saved, then the events applied in order. Must run once per frame even without events, or phases
// such as Began and Ended would last longer than one frame.
void InputModule::Apply(const std::vector<RawInputEvent>& events) {
    // Last frame's ended touches go; the rest stand still until an event moves them.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0);
    }
    // Copied before any event is applied: GetKeyDown and GetKeyUp compare the two arrays.
    std::memcpy(prevKeys_, keys_, sizeof(keys_));

    // NOTE: the touches stay at most kMaxFingers (plus this frame's ended ones), so finding one
    // by a walk keeps a frame linear in its events.
    auto find = [&](int id) -> Touch* {
        for (auto& t : touches_)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    // The ended touches were just removed, so each one left is a finger that is down.
    int fingersDown = static_cast<int>(touches_.size());
    for (auto& e : events) {
        switch (e.kind) {
            case RawInputEvent::TouchEv: {
                auto phase = static_cast<TouchPhase>(e.value);
                Touch* t = find(e.id);
                pointer_ = e.pos;
                if (phase == TouchPhase::Began && !t) {
                    if (fingersDown >= Input::kMaxFingers) break;  // a hand holds no more
                    ++fingersDown;
                    Touch n;
                    n.fingerId = e.id;
                    n.position = n.startPosition = e.pos;
                    n.phase = TouchPhase::Began;
                    touches_.push_back(n);
                    break;
                }
                if (!t) break;
                // Several moves in a frame add up: from x 10 to 14 to 20 gives a delta of 10. A
                // repeated Began for a finger that is down also ends up here and only moves it.
                t->deltaPosition += e.pos - t->position;
                t->position = e.pos;
                if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
                    // A second end for the same finger in one frame must not lower the count
                    // twice.
                    if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled) --fingersDown;
                    t->phase = phase;
                } else if (t->phase == TouchPhase::Stationary && !IsZero(Vec3(t->deltaPosition, 0))) {
                    // Only a Stationary touch becomes Moved. One that began this frame keeps Began
                    // even if it has moved, so the press is not hidden.
                    t->phase = TouchPhase::Moved;
                }
                break;
            }
            case RawInputEvent::KeyEv:
                // Skips Key::Unknown (0) and keeps the index inside keys_.
                if (e.id > 0 && e.id < kKeyCount) keys_[e.id] = e.value != 0;
                break;
            case RawInputEvent::PointerEv: pointer_ = e.pos; break;
            case RawInputEvent::CancelEv:
                // A touch that already ended normally this frame stays Ended.
                for (auto& t : touches_)
                    if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
                fingersDown = 0;
                // prevKeys_ was saved above, so each key held last frame reads as released in this
                // one.
                std::memset(keys_, 0, sizeof(keys_));
                break;
            case RawInputEvent::FocusLostEv: break;
        }
    }
    // Heard after the frame's touches and keys are in place.
    for (auto& e : events)
        if (e.kind == RawInputEvent::FocusLostEv) focusLost_.Raise();
}

// Writes one line per frame, even without input, because a replay needs each frame's time; "e" is
// left out when there are no events.
void InputModule::WriteFrame(const std::vector<RawInputEvent>& events) {
    nlohmann::json j = {{"dt", static_cast<double>(Engine::Get().deltaTime())}};
    if (!events.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (auto& e : events) list.push_back(EventToJson(e));
        j["e"] = std::move(list);
    }
    record_ << j.dump() << '\n';
    // Flushed once in 60 frames to spare the disk, so a run that is killed loses at most the last
    // 59 frames written.
    if (++recordedSinceFlush_ >= 60) {
        record_.flush();
        recordedSinceFlush_ = 0;
    }
    // Writes are buffered, so a full disk may show only at a later flush. Closing the file ends
    // the recording, since PollInput tests is_open, while the game runs on; recordError_ keeps the
    // reason for EndRecording.
    if (!record_) {
        recordError_ = std::strerror(errno);
        Log::Error("--record " + recordFile_ + ": writing failed; recording stopped");
        record_.close();
    }
}

void InputModule::PollInput() {
    // Runs during a replay too, so that SDL's input events are drained; what it queued is thrown
    // away below.
    PollSdl();
    Scratch<RawInputEvent> frameList;
    std::vector<RawInputEvent>& frame = *frameList;
    if (replayMode_) {
        queue_.clear();  // live input does not mix into a replay
        if (replayNext_ < replay_.size()) {
            const ReplayFrame& f = replay_[replayNext_++];
            // A paused frame passes no time, whatever it was recorded with.
            if (!warnedDt_ && !Engine::Get().paused() &&
                std::abs(f.dt - static_cast<double>(Engine::Get().deltaTime())) > 1e-6) {
                // Warned of once only, as a wrong time step tends to differ on every frame.
                // replayNext_ has already moved on, so the number counts frames from 1.
                warnedDt_ = true;
                Log::Warn("input replay: frame " + std::to_string(replayNext_) +
                          " runs with a different frame time than recorded; the run will differ");
            }
            frame = f.events;
        }
    } else {
        TakeFrameEvents(frame);
    }
    // Recorded before Apply, so the line is handed to the stream before the focus listeners that
    // Apply calls can run.
    if (record_.is_open()) WriteFrame(frame);
    Apply(frame);
}

// Asks for the module at boot, so that a bad --record or --replay file is reported then and not at
// the first input call.
PF_BOOT_HOOK(input, 10, [](Engine& e) { e.Module<InputModule>(); });

namespace Input {

int touchCount() { return static_cast<int>(InputModule::Get().touches().size()); }
// An index out of range gives a default Touch, which reads as finger 0 in phase Began, so check
// touchCount() first.
Touch GetTouch(int index) {
    const auto& t = InputModule::Get().touches();
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}
const std::vector<Touch>& touches() { return InputModule::Get().touches(); }
// The pointer leads into the module's list, which Apply changes each frame: use it within the
// frame and do not store it.
const Touch* FindTouch(int fingerId) {
    for (auto& t : InputModule::Get().touches())
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// A finger that ended this frame still gives its position; only with no touches left does the
// stored pointer position count.
Vec2 mousePosition() {
    auto& m = InputModule::Get();
    int p = m.primaryFinger();
    if (p >= 0)
        if (const Touch* t = FindTouch(p)) return t->position;
    return m.pointer();
}

static const Touch* Primary() {
    int p = InputModule::Get().primaryFinger();
    return p >= 0 ? FindTouch(p) : nullptr;
}
// Held includes the frame of the press but not that of the release, where only GetMouseButtonUp is
// true. Buttons other than 0 are never reported.
bool GetMouseButton(int button) {
    if (button != 0) return false;
    const Touch* t = Primary();
    return t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled;
}
bool GetMouseButtonDown(int button) {
    if (button != 0) return false;
    const Touch* t = Primary();
    return t && t->phase == TouchPhase::Began;
}
bool GetMouseButtonUp(int button) {
    if (button != 0) return false;
    const Touch* t = Primary();
    // A canceled touch counts as released too, so code waiting for the release is not left
    // hanging.
    return t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled);
}

bool GetKey(Key k) { return InputModule::Get().key(k); }
// Compares with the previous frame, so a second down event for a held key gives no new press.
bool GetKeyDown(Key k) { return InputModule::Get().key(k) && !InputModule::Get().keyPrev(k); }
bool GetKeyUp(Key k) { return !InputModule::Get().key(k) && InputModule::Get().keyPrev(k); }

void InjectTouch(int fingerId, Vec2 position, TouchPhase phase) {
    RawInputEvent e;
    e.kind = RawInputEvent::TouchEv;
    e.id = fingerId;
    e.pos = position;
    e.value = static_cast<int>(phase);
    InputModule::Get().Push(e);
}
void InjectKey(Key k, bool down) {
    // Neither is a real key, and Count lies one past the end of kKeyNames, which EventToJson
    // indexes.
    if (k == Key::Unknown || k == Key::Count) return;
    RawInputEvent e;
    e.kind = RawInputEvent::KeyEv;
    e.id = static_cast<int>(k);
    e.value = down ? 1 : 0;
    InputModule::Get().Push(e);
}
void InjectPointerMove(Vec2 position) {
    RawInputEvent e;
    e.kind = RawInputEvent::PointerEv;
    e.pos = position;
    InputModule::Get().Push(e);
}
// Takes its place in the queue like other input: presses queued before it are still seen for a
// frame.
void CancelAll() {
    RawInputEvent e;
    e.kind = RawInputEvent::CancelEv;
    InputModule::Get().Push(e);
}
void ReportFocusLost() {
    RawInputEvent e;
    e.kind = RawInputEvent::FocusLostEv;
    InputModule::Get().Push(e);
}
Event<>& OnFocusLost() { return InputModule::Get().focusLost(); }

bool IsRecording() { return InputModule::Get().recording(); }
std::string EndRecording() { return InputModule::Get().EndRecording(); }
bool IsReplaying() { return InputModule::Get().replaying(); }
double FrameTime(double measured) { return InputModule::Get().FrameTime(measured); }
bool ReplayFinished() { return InputModule::Get().replayFinished(); }

const char* KeyName(Key k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < kKeyCount ? kKeyNames[i] : "Unknown";
}
// Starts at 1, so the text "Unknown" is treated as any unknown name, and EventFromJson refuses it.
// The match is exact, including upper and lower case.
Key KeyFromName(const std::string& name) {
    for (int i = 1; i < kKeyCount; ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return Key::Unknown;
}

}  // namespace Input
}  // namespace pf
