#ifdef __EMSCRIPTEN__
#include "engine/web/page.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"

// Each call goes to a function that the page (webapp/site/page.js, webapp/pre.js) puts on
// Module; a page without it (an older cached page) gets the harmless default.
EM_JS(int, pf_page_hidden, (), { return document.hidden ? 1 : 0; });
// A hidden page gets no animation frames, so the loop cannot see it hidden: the page's own
// visibility event leaves a mark that the next frame takes.
EM_JS(int, pf_page_take_hidden, (), {
    if (!Module['pfHideWatched']) {
        Module['pfHideWatched'] = true;
        document.addEventListener('visibilitychange', () => { if (document.hidden) Module['pfWasHidden'] = true; });
    }
    const was = !!Module['pfWasHidden'];
    Module['pfWasHidden'] = false;
    return was ? 1 : 0;
});
EM_JS(void, pf_page_call, (const char* fn, const char* arg), {
    const f = Module[UTF8ToString(fn)];
    if (typeof f === 'function') f(UTF8ToString(arg));
});
EM_JS(void, pf_page_insets, (float* out, int width, int height), {
    const f = Module['pfCanvasInsets'];
    const v = typeof f === 'function' ? f(width, height) : [0, 0, 0, 0];
    for (let i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = +v[i] || 0;
});
EM_JS(void, pf_page_clock, (double seconds, double frames), {
    Module['pfGameTime'] = seconds;
    Module['pfFrames'] = frames;
});
EM_JS(int, pf_page_open, (const char* address), {
    // A window opened with 'noopener' always reads as null: cut the link by hand instead.
    try {
        const w = window.open(UTF8ToString(address), '_blank');
        if (!w) return 0;
        try { w.opener = null; } catch (e) {}
        return 1;
    } catch (e) {
        return 0;
    }
});
EM_JS(int, pf_page_assets_ready, (), {
    const f = Module['pfAssetsReady'];
    return typeof f !== 'function' || f() ? 1 : 0;
});
// The browser's reason while writing to its storage fails, else an empty string (malloc'd).
EM_JS(char*, pf_page_save_failure, (), {
    const why = String(Module['pfSaveFailure'] || "");
    const n = lengthBytesUTF8(why) + 1;
    const out = _malloc(n);
    stringToUTF8(why, out, n);
    return out;
});
EM_JS(void, pf_page_scene_scale, (float scene, float canvas), {
    document.body.dataset.renderScale = scene.toFixed(3);
    document.body.dataset.canvasScale = canvas.toFixed(3);
});
// The canvas's drawing buffer at `share` of its size in device pixels (the page stretches it over
// the canvas's box); the backend reads the canvas's own size as the drawable's.
EM_JS(void, pf_page_canvas_share, (float share), {
    const c = Module['canvas'];
    if (!c) return;
    const r = c.getBoundingClientRect();
    const w = Math.max(1, Math.round(r.width * devicePixelRatio * share));
    const h = Math.max(1, Math.round(r.height * devicePixelRatio * share));
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
});
// A number on Module.pfFrameSeconds stands for every frame's time where the scene's scale is
// judged (the browser tests make frames long or short with it); -1 when there is none.
EM_JS(double, pf_page_frame_seconds, (), {
    const v = Module['pfFrameSeconds'];
    return typeof v === 'number' && v >= 0 ? v : -1;
});
EM_JS(void, pf_page_vibrate, (int ms), {
    if (navigator.vibrate) try { navigator.vibrate(ms); } catch (e) {}
});

namespace pf::web {

namespace {
std::string g_scene;
std::string g_safeArea;
bool g_drawn = false;
bool g_saveFailing = false;
bool g_waitingForAssets = false;
// A function's own static, so that a listener set while other files' globals are being built
// (before this file's) is not wiped when this one's are.
std::function<void(bool, const std::string&)>& StorageListener() {
    static std::function<void(bool, const std::string&)> listener;
    return listener;
}

// Tells the listener when writes to the browser's storage start failing and when they work again.
void WatchStorage() {
    char* raw = pf_page_save_failure();
    std::string why = raw ? raw : "";
    std::free(raw);
    if (why.empty() == !g_saveFailing) return;
    g_saveFailing = !why.empty();
    if (StorageListener()) StorageListener()(!g_saveFailing, why);
}
// What <body data-render-scale> and data-canvas-scale show: written only by SceneScaleChanged.
float g_sceneScale = 0, g_canvasScale = 1;
}  // namespace

void SceneScaleChanged(float scene, float canvas) {
    // Every frame while it is smaller: a resize lets SDL size the canvas again.
    if (canvas < 1 || canvas != g_canvasScale) pf_page_canvas_share(canvas);
    if (scene == g_sceneScale && canvas == g_canvasScale) return;
    g_sceneScale = scene;
    g_canvasScale = canvas;
    pf_page_scene_scale(scene, canvas);
}

void Started() {
    pf_page_take_hidden();  // starts watching the page's visibility
    pf_page_call("pfStarted", "");
}

void BeforeFrame() { ApplySafeArea(); }

void ApplySafeArea() {
    if (Engine::Get().options().safeAreaGiven) return;
    float in[4] = {0, 0, 0, 0};  // left, top, right, bottom in canvas pixels
    const int w = Screen::width(), h = Screen::height();
    pf_page_insets(in, w, h);
    if (in[0] + in[1] + in[2] + in[3] <= 0) Screen::SetSafeArea(Vec4(0));
    else Screen::SetSafeArea(Vec4(in[0], in[3], w - in[0] - in[2], h - in[1] - in[3]));
    const Vec4 a = Screen::safeArea();
    char text[96];
    std::snprintf(text, sizeof text, "%.0f,%.0f,%.0f,%.0f", a.x, a.y, a.z, a.w);
    if (g_safeArea != text) {
        g_safeArea = text;
        pf_page_call("pfSafeArea", text);  // on <body data-safe-area>, origin bottom left
    }
}

void AfterFrame() {
    // Tests wait in game time, which a slow machine stretches.
    pf_page_clock(Engine::Get().time(), static_cast<double>(Engine::Get().frameCount()));
    const std::string& scene = SceneManager::ActiveSceneName();
    if (scene != g_scene) {
        g_scene = scene;
        pf_page_call("pfSceneChanged", scene.c_str());
    }
    if (!g_drawn) {
        g_drawn = true;
        pf_page_call("pfFirstFrame", scene.c_str());
    }
    WatchStorage();
}

bool PageHidden() { return pf_page_hidden() != 0; }
bool TakePageWasHidden() { return pf_page_take_hidden() != 0; }

void ReportError(const std::string& what) {
    std::fprintf(stderr, "partforge: %s\n", what.c_str());
    pf_page_call("pfShowError", what.c_str());
}

void GameStopped(const std::string& why) { pf_page_call("pfStopped", why.c_str()); }

void PersistData() { pf_page_call("pfPersist", ""); }

void SetStorageListener(std::function<void(bool, const std::string&)> listener) {
    StorageListener() = std::move(listener);
}

bool AssetsReady() { return pf_page_assets_ready() != 0; }

void WaitingForAssets(bool waiting) {
    if (waiting == g_waitingForAssets) return;
    g_waitingForAssets = waiting;
    pf_page_call("pfWaitingForAssets", waiting ? "1" : "");
}

bool OpenInTab(const std::string& address) { return pf_page_open(address.c_str()) != 0; }

void Vibrate(int milliseconds) { pf_page_vibrate(milliseconds); }

double FrameSecondsGiven() { return pf_page_frame_seconds(); }

}  // namespace pf::web
#endif
