// The windowed frame loop. On the desktop it runs here until the game quits or `frames` frames
// have run (-1: no limit). In a browser the page's animation frames drive it instead: this call
// hands the loop to the browser and never returns (the engine lives on after main's stack).
#pragma once

namespace pf {
class Engine;
void RunWindowFrames(Engine& eng, long frames);
}  // namespace pf
