// The page's second canvas, under the game's own: the 3D scene is drawn there, in a WebGL context
// of its own and at its own, smaller resolution, and the browser stretches it over the game
// canvas's box when it composes the page. The game's canvas above it keeps the device's full
// resolution for the UI and its text and stays transparent wherever the UI leaves the scene
// showing, so no pass of the frame covers every device pixel. Browser builds only.
#pragma once
#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>

namespace pf::web {
// Puts the canvas under the game's and makes a WebGL 2 context on it (no alpha, a depth buffer,
// no antialiasing); 0 where the browser refuses one. The context current before stays current.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE OpenSceneCanvas();
// The canvas's drawing buffer at w x h pixels, laid over the game canvas's box (both only when
// they changed).
void SizeSceneCanvas(int w, int h);
// Removes the canvas and its context.
void CloseSceneCanvas(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context);
}  // namespace pf::web
#endif
