// The game's side of the web page (browser builds only): what the frame loop tells the page and
// what it reads from it. The page's own half lives in webapp/pre.js.
#pragma once
#ifdef __EMSCRIPTEN__
#include <functional>
#include <string>

namespace pf::web {
// The loop has been handed to the browser.
void Started();
// Before each frame: the canvas's safe area (the page's env(safe-area-inset-*)) into Screen.
void BeforeFrame();
// The same at once; the window's start-up calls it so the first scene's panels lay out by it.
void ApplySafeArea();
// After each frame: the active scene on <body data-scene>, and the first drawn frame marked.
void AfterFrame();
bool PageHidden();
// Whether the page has been hidden since the last call (the first call starts watching).
bool TakePageWasHidden();
// A C++ error that ended the frame loop, on the page and in the console.
void ReportError(const std::string& what);
// The loop ended (the game quit, the frame limit, or an error).
void GameStopped(const std::string& why);
// Writes the data folder to the browser's storage (coalesced: at most one write at a time).
void PersistData();
// Told after a frame when writing to the browser's storage starts failing (ok false, with the
// browser's reason) and when it works again (ok true). One listener; a new one replaces it.
void SetStorageListener(std::function<void(bool ok, const std::string& why)> listener);
// The assets that stream in behind the first frame (arena, enemies, bosses) are in the file
// system. Until then a scene load waits, and the page shows its progress ring.
bool AssetsReady();
void WaitingForAssets(bool waiting);
// Opens an address in a new browser tab; false when the browser refused (a pop-up blocker).
bool OpenInTab(const std::string& address);
// The share of the canvas the 3D scene is drawn at, on <body data-render-scale>, and the canvas's
// share of the device's resolution (its drawing buffer's size; the page stretches it), on
// <body data-canvas-scale>, when they change.
void SceneScaleChanged(float scene, float canvas);
// The frame time the page asks the scene's scale to see instead of the measured one (its tests
// make frames long or short that way), or -1.
double FrameSecondsGiven();
// A short vibration where the device has one.
void Vibrate(int milliseconds);
}  // namespace pf::web
#endif
