// The windowed frame loop. On the desktop it runs here until the game quits or `frames` frames
// have run (-1: no limit). In a browser the page's animation frames drive it instead: this call
// hands the loop to the browser and returns at once, and main returns leaving the engine booted
// (no unwinding through main: WebAssembly exceptions would run its destructors, the engine's end).
#pragma once

namespace pf {
class Engine;
void RunWindowFrames(Engine& eng, long frames);
// In a browser, runs `step` as a task of its own after the page has had its turn (a paint, the
// input that came); elsewhere at once.
void RunAsOwnTask(void (*step)());
}  // namespace pf
