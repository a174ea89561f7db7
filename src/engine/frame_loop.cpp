#include "engine/frame_loop.h"

#include <chrono>
#include <exception>

#include "engine/engine.h"
#include "engine/input.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/web/page.h"
#endif

namespace pf {

namespace {
// After a hitch (or a page that was hidden) the game slows down rather than jumps.
double ClampFrameTime(double dt) { return dt > 0.1 ? 0.1 : (dt < 0 ? 0 : dt); }
}  // namespace

#ifndef __EMSCRIPTEN__

void RunWindowFrames(Engine& eng, long frames) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (long f = 0; !eng.quitRequested() && (frames < 0 || f < frames); ++f) {
        auto now = clock::now();
        double dt = ClampFrameTime(std::chrono::duration<double>(now - last).count());
        last = now;
        // A screenshot run steps like a headless one, so frame N shows the same every time.
        if (!eng.options().screenshotFile.empty()) dt = eng.options().fixedFrameTime;
        eng.Frame(Input::FrameTime(dt));  // a replay steps with the recorded frame times
    }
}

void RunAsOwnTask(void (*step)()) { step(); }

#else

namespace {
struct WebLoop {
    Engine* eng = nullptr;
    long frames = -1;
    long done = 0;
    double lastMs = 0;
    bool wasHidden = false;
};
WebLoop g_loop;

void Stop(const char* why) {
    emscripten_cancel_main_loop();
    web::GameStopped(why);
}

void WebFrame() {
    WebLoop& l = g_loop;
    try {
        if (l.eng->quitRequested() || (l.frames >= 0 && l.done >= l.frames)) return Stop("");
        double nowMs = emscripten_get_now();
        // A page that has been hidden tells the game, which opens its pause.
        const bool wentAway = web::TakePageWasHidden();
        if (web::PageHidden()) {
            // Hidden: no frame at all, so the game stands still and resumes where it was.
            if (!l.wasHidden) Input::ReportFocusLost();
            l.wasHidden = true;
            return;
        }
        if (wentAway && !l.wasHidden) Input::ReportFocusLost();
        double dt = l.wasHidden ? 0.0 : ClampFrameTime((nowMs - l.lastMs) / 1000.0);
        l.wasHidden = false;
        l.lastMs = nowMs;
        web::BeforeFrame();
        l.eng->Frame(Input::FrameTime(dt));
        ++l.done;
        web::AfterFrame();
    } catch (const std::exception& e) {
        web::ReportError(e.what());
        Stop(e.what());
    } catch (...) {
        web::ReportError("unknown error in a frame");
        Stop("unknown error");
    }
}
}  // namespace

void RunAsOwnTask(void (*step)()) {
    emscripten_async_call([](void* fn) { reinterpret_cast<void (*)()>(fn)(); }, reinterpret_cast<void*>(step), 0);
}

void RunWindowFrames(Engine& eng, long frames) {
    g_loop = WebLoop{&eng, frames, 0, emscripten_get_now(), false};
    web::Started();
    // 0 fps: the browser's animation frames; false: this returns, and so does main.
    emscripten_set_main_loop(&WebFrame, 0, false);
}

#endif

}  // namespace pf
