// partforge: the command line, the window and the frame loop.

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "app/cli.h"
#include "data/character_data.h"
#include "data/player_progress.h"
#include "data/save_system.h"
#include "data/game_options.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/frame_loop.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene_manager.h"

using namespace pf;

namespace {

// Prints one line and returns "" when the start cannot go on; otherwise the scene to start in,
// with the data folder ready and locked for this game.
std::string CheckStart(const AppOptions& opt) {
    auto refuse = [](const std::string& line) {
        std::fprintf(stderr, "partforge: %s\n", line.c_str());
        return std::string();
    };
    const EngineOptions& o = opt.engine;
    std::error_code ec;
    if (!o.assetsDir.empty() && !std::filesystem::is_directory(o.assetsDir, ec))
        return refuse("--assets " + o.assetsDir + ": no such folder");
    std::string scene = opt.scene;
    if (scene.empty()) {
        const auto& list = SceneManager::SceneList();
        if (list.empty()) return refuse("config.json lists no scenes");
        scene = list[0];
    }
    if (!SceneManager::SceneExists(scene)) return refuse("unknown scene '" + scene + "'");
    PlayerProgress::CheckRuleData();
    if (opt.heroGiven) {
        std::string names;
        bool found = false;
        for (const CharacterData* hero : Assets::LoadAll<CharacterData>(PlayerProgress::CharactersFolder)) {
            found |= hero->CharacterName() == opt.game.hero;
            names += (names.empty() ? "" : ", ") + hero->CharacterName();
        }
        if (!found) return refuse("--hero " + opt.game.hero + ": no such ready-made hero (heroes: " + names + ")");
    }
    if (!o.replayFile.empty())
        if (std::string e = CheckInputFile("--replay", o.replayFile); !e.empty()) return refuse(e);
    if (!o.recordFile.empty())
        if (std::string e = CheckOutputFile("--record", o.recordFile); !e.empty()) return refuse(e);
    if (!o.screenshotFile.empty())
        if (std::string e = CheckOutputFile("--screenshot", o.screenshotFile); !e.empty()) return refuse(e);
    if (std::string e = CheckDataFolder(o.dataDir); !e.empty()) return refuse(e);
    if (std::string e = Files::PrepareDataDir(o.dataDir); !e.empty()) return refuse(e);
    if (std::string e = Files::LockDataDir(o.dataDir); !e.empty()) return refuse(e);
    Files::RemoveStaleTemporaries(o.dataDir);
    Files::SetDataDir(o.dataDir);
    return scene;
}

// Ends the engine after the last frame; the exit status: the game's own, or 1 for a recording,
// a save or a screenshot that was not written.
int EndRun(Engine& eng, const AppOptions& opt) {
    const std::string recordFailure = Input::EndRecording();
    const int failedSaves = SaveSystem::FailedSaves();
    const std::string lastFailure = SaveSystem::LastFailure();
    const int status = eng.exitStatus();
    const bool shotWritten = RenderModule::Get().ScreenshotWritten();
    Engine::Shutdown();
    if (!recordFailure.empty()) {
        std::fprintf(stderr, "partforge: %s\n", recordFailure.c_str());
        return 1;
    }
    if (opt.engine.headless && failedSaves > 0) {
        std::fprintf(stderr, "partforge: %d saves failed (the last: %s)\n", failedSaves, lastFailure.c_str());
        return 1;
    }
    if (!shotWritten) {
        std::fprintf(stderr, "partforge: --screenshot %s was not written\n", opt.engine.screenshotFile.c_str());
        return 1;
    }
    return status;
}

#ifdef __EMSCRIPTEN__
// In a browser the start runs as three tasks of the page, each after the page had its turn:
// the engine and the checks of the address (in main), the facilities with the WebGL context,
// then the first scene and the frames. A failed step says why on the page's error line.
struct WebStart {
    std::string scene;
    long frames = -1;
};
WebStart g_webStart;

void WebStartFailed(const std::exception& e) {
    std::fprintf(stderr, "partforge: %s\n", e.what());
    Engine::Shutdown();
}

void WebLoadFirstScene() {
    try {
        SceneManager::LoadNow(g_webStart.scene);
        RunWindowFrames(Engine::Get(), g_webStart.frames);
    } catch (const std::exception& e) {
        WebStartFailed(e);
    }
}

void WebStartFacilities() {
    try {
        RunBootHooks();
    } catch (const std::exception& e) {
        return WebStartFailed(e);
    }
    RunAsOwnTask(&WebLoadFirstScene);
}
#endif

}  // namespace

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
    if (!opt.engine.seedGiven) {
        opt.engine.seed = opt.engine.headless
                              ? 1
                              : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    // NOTE: every way out ends the engine before the program's statics go: the template cache
    // must never outlive the objects its prototypes point into.
    struct EngineEnd {
        bool keep = false;  // in a browser the frames go on after main has returned
        ~EngineEnd() {
            if (!keep) Engine::Shutdown();
        }
    } engineEnd;
    int status = 0;
    try {
        Engine& eng = Engine::Boot(opt.engine);
        GameOptions::Current() = opt.game;
        std::string scene;
        // Everything the command line names is checked before anything is written.
        try {
            scene = CheckStart(opt);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "partforge: %s\n", e.what());
            return 2;
        }
        if (scene.empty()) return 2;
#ifdef __EMSCRIPTEN__
        if (!opt.engine.headless) {
            g_webStart = WebStart{scene, opt.frames};
            engineEnd.keep = true;  // the browser runs the rest of the start, then the frames
            RunAsOwnTask(&WebStartFacilities);
            return 0;
        }
#endif
        try {
            RunBootHooks();
            // The window opens while the scene loads and the first frame updates; when both the
            // window and the scene fail, the window is named.
            try {
                SceneManager::LoadNow(scene);
            } catch (const std::exception&) {
                RenderModule::Get().WaitForWindow();
                throw;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "partforge: %s\n", e.what());
            return 2;
        }
        if (opt.engine.headless) {
            for (long f = 0; (opt.frames < 0 || f < opt.frames) && !eng.quitRequested(); ++f) eng.FrameFixed();
        } else {
            RunWindowFrames(eng, opt.frames);
            RenderModule::Get().WaitForWindow();  // the first frame waits for it; --frames 0 does not
        }
        status = EndRun(eng, opt);
    } catch (const AssetError& e) {
        std::fprintf(stderr, "partforge: %s\n", e.what());
        return 2;
    } catch (const WindowError& e) {  // the first frame waits for the window
        std::fprintf(stderr, "partforge: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "partforge: %s\n", e.what());
        return 1;
    }
    return status;
}
