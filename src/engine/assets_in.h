// Whether every asset is in: in a browser the arena's assets (and the music) stream in behind the
// first scene, and a scene load waits for them (Engine); elsewhere they are always in.
#pragma once

namespace pf {
bool AllAssetsIn();
}  // namespace pf
