#ifdef __EMSCRIPTEN__
#include "engine/web/scene_canvas.h"

#include <emscripten.h>

namespace {
constexpr const char* kSelector = "#pf-scene";
}  // namespace

// The scene's canvas goes just before the game's, fixed over the same box, under it and deaf to
// touches (they reach the game's canvas, which SDL listens to).
EM_JS(int, pf_scene_canvas_add, (), {
    const game = Module['canvas'];
    if (!game || !game.parentNode) return 0;
    let c = document.getElementById('pf-scene');
    if (!c) {
        c = document.createElement('canvas');
        c.id = 'pf-scene';
        c.setAttribute('aria-hidden', 'true');
        c.style.position = 'fixed';
        c.style.pointerEvents = 'none';
        c.style.margin = '0';
        game.parentNode.insertBefore(c, game);
    }
    if (!game.style.position) game.style.position = 'relative';  // painted over the scene
    return 1;
});
// Both only when they changed: a new width or height empties the drawing buffer, and a style
// write makes the page lay out again.
EM_JS(void, pf_scene_canvas_size, (int w, int h), {
    const c = document.getElementById('pf-scene');
    const game = Module['canvas'];
    if (!c || !game) return;
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    const r = game.getBoundingClientRect();
    const box = r.left + 'px,' + r.top + 'px,' + r.width + 'px,' + r.height + 'px';
    if (c.dataset.box !== box) {
        c.dataset.box = box;
        c.style.left = r.left + 'px';
        c.style.top = r.top + 'px';
        c.style.width = r.width + 'px';
        c.style.height = r.height + 'px';
    }
});
EM_JS(void, pf_scene_canvas_remove, (), {
    const c = document.getElementById('pf-scene');
    if (c) c.remove();
});

namespace pf::web {

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE OpenSceneCanvas() {
    if (!pf_scene_canvas_add()) return 0;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;
    a.premultipliedAlpha = EM_TRUE;
    a.preserveDrawingBuffer = EM_FALSE;
    a.majorVersion = 2;
    a.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE before = emscripten_webgl_get_current_context();
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kSelector, &a);
    if (ctx <= 0) {
        pf_scene_canvas_remove();
        return 0;
    }
    if (before > 0) emscripten_webgl_make_context_current(before);
    return ctx;
}

void SizeSceneCanvas(int w, int h) { pf_scene_canvas_size(w, h); }

void CloseSceneCanvas(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) {
    if (context > 0) emscripten_webgl_destroy_context(context);
    pf_scene_canvas_remove();
}

}  // namespace pf::web
#endif
