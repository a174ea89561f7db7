// partforge: the command line, the window and the frame loop.
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "app/cli.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

using namespace pf;

int main(int argc, char** argv) {
    AppOptions opt;
    std::string err;
    if (!ParseArgs(argc, argv, opt, err)) {
        std::fprintf(stderr, "partforge: %s\n", err.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (opt.engine.dataDir.empty()) opt.engine.dataDir = Files::DefaultDataDir();
    if (std::string e = Files::PrepareDataDir(opt.engine.dataDir); !e.empty()) {
        std::fprintf(stderr, "partforge: %s\n", e.c_str());
        return 2;
    }
    Files::SetDataDir(opt.engine.dataDir);
    if (!opt.engine.seedGiven) {
        opt.engine.seed = opt.engine.headless
                              ? 1
                              : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    try {
        Engine& eng = Engine::Boot(opt.engine);
        std::string scene = opt.scene;
        if (scene.empty()) {
            const auto& list = SceneManager::SceneList();
            if (list.empty()) {
                std::fprintf(stderr, "partforge: config.json lists no scenes\n");
                return 2;
            }
            scene = list[0];
        }
        if (!SceneManager::SceneExists(scene)) {
            std::fprintf(stderr, "partforge: unknown scene '%s'\n", scene.c_str());
            return 2;
        }
        RunBootHooks();
        SceneManager::LoadNow(scene);
        if (opt.engine.headless) {
            for (long f = 0; (opt.frames < 0 || f < opt.frames) && !eng.quitRequested(); ++f) eng.FrameFixed();
        } else {
            using clock = std::chrono::steady_clock;
            auto last = clock::now();
            long f = 0;
            while (!eng.quitRequested() && (opt.frames < 0 || f < opt.frames)) {
                auto now = clock::now();
                double dt = std::chrono::duration<double>(now - last).count();
                last = now;
                if (dt > 0.1) dt = 0.1;  // after a hitch the game slows down rather than jumps
                dt = Input::FrameTime(dt);  // a replay steps with the recorded frame times
                eng.Frame(dt);
                ++f;
            }
        }
        Engine::Shutdown();
    } catch (const AssetError& e) {
        std::fprintf(stderr, "partforge: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "partforge: %s\n", e.what());
        return 1;
    }
    return 0;
}
