// Input: touches, the primary pointer and keys, read once per frame.
//
// Every source of input (SDL events in a window, touches injected by tests or the built-in player,
// a replayed recording) becomes the same raw events, queued and applied at the start of the next
// frame. A touch keeps one phase per frame: Began, then Moved or Stationary each frame, then
// Ended or Canceled for exactly one frame, after which it is gone. A press and a release of one
// finger arriving in the same frame are spread over two frames, so no press is ever lost.
// Positions are screen pixels with the origin at the bottom left.
//
// On desktop the mouse is finger 0; real touch fingers get ids from 1 up. With --record FILE every
// frame's applied events and frame time are written out; --replay FILE feeds them back frame by
// frame (live input is then ignored), so a replay with the same seed reproduces the run.
#pragma once
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/math.h"

namespace pf {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};       // pixels, origin bottom left
    Vec2 deltaPosition{0};  // movement since the previous frame
    Vec2 startPosition{0};  // where the finger landed
    TouchPhase phase = TouchPhase::Began;
};

// The keys the game reads (the rest of the keyboard is ignored).
enum class Key {
    Unknown = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Up, Down, Left, Right, Space, Return, Escape, Backspace, Tab, LeftShift,
    F3,
    Count
};

namespace Input {

// Fingers down at once that the game takes (no hand holds more): a further finger that lands is
// ignored until it lifts, and a recording that puts more down is refused.
constexpr int kMaxFingers = 20;

// Touches of this frame, in the order the fingers landed.
int touchCount();
Touch GetTouch(int index);  // index in 0..touchCount()-1
const std::vector<Touch>& touches();
// The touch of a finger this frame, or null.
const Touch* FindTouch(int fingerId);

// The primary pointer: the mouse on desktop or the first finger on a touch screen. Its position is
// the last known one while no finger is down.
Vec2 mousePosition();
bool GetMouseButton(int button = 0);      // held this frame
bool GetMouseButtonDown(int button = 0);  // pressed this frame
bool GetMouseButtonUp(int button = 0);    // released this frame

bool GetKey(Key k);
bool GetKeyDown(Key k);
bool GetKeyUp(Key k);

// Queue input for the next frame, through the same path as window events. A Moved or Stationary
// phase for a finger that is not down is ignored; Began for a finger already down moves it.
void InjectTouch(int fingerId, Vec2 position, TouchPhase phase);
void InjectKey(Key k, bool down);
// Moves the primary pointer without pressing (mouse hover).
void InjectPointerMove(Vec2 position);
// Ends every touch and releases every key at the next frame (focus lost, scene reset in tests).
void CancelAll();
// The window lost the focus, or the web page was hidden: raised at the start of the next frame,
// after its touches and keys (recorded and replayed like them). The game pauses on it.
Event<>& OnFocusLost();
void ReportFocusLost();

// Recording and replay (set up from EngineOptions recordFile / replayFile at boot).
bool IsRecording();
// Writes out and closes the recording: "" or one line naming the file and why writing it failed
// (also when a write failed earlier, which stopped the recording then).
std::string EndRecording();
bool IsReplaying();
// While replaying, the frame time recorded for the coming frame (the window loop uses it so that a
// replay steps exactly like the recorded run); otherwise `measured`.
double FrameTime(double measured);
// True once a replay has fed its last recorded frame.
bool ReplayFinished();

const char* KeyName(Key k);
Key KeyFromName(const std::string& name);  // Key::Unknown when not known

}  // namespace Input
}  // namespace pf
