/*
 * Gives tests a disposable data folder and an engine they can boot several times within one test.
 * A reboot keeps the fixture's folder, so files written there outlast it. Each boot starts the
 * engine, then installs the game options, then runs the boot hooks. Stepping advances fixed frames
 * and validates the engine after each one.
 */
#include "support/headless_game.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>


namespace pf::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "partforge-test-XXXXXX").string();
    // mkdtemp fills in the X's inside tmpl itself and returns null on failure; the path is then
    // the shared /tmp, which the destructor must not delete.
    char* p = mkdtemp(tmpl.data());
    path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

void LinkFiles(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (auto& e : fs::recursive_directory_iterator(from)) {
        fs::path target = fs::path(to) / fs::relative(e.path(), from);
        if (e.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        // symlink_status looks at the entry itself, so even a dangling link counts as present.
        if (fs::exists(fs::symlink_status(target))) continue;
        std::error_code ec;
        fs::create_hard_link(e.path(), target, ec);
        if (ec) fs::copy_file(e.path(), target);
    }
}

void ReplaceFile(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream(path, std::ios::binary) << text;
}

EngineOptions HeadlessGame::DefaultOptions() const {
    EngineOptions o;
    o.headless = true;
    o.dataDir = data_.path();
    o.seed = seed_;
    o.seedGiven = true;
    return o;
}

void HeadlessGame::SetUp() { Reboot(DefaultOptions()); }

void HeadlessGame::Reboot(EngineOptions o, const GameOptions& game) {
    if (o.dataDir.empty()) o.dataDir = data_.path();
    Engine::Boot(o);
    GameOptions::Current() = game;
    RunBootHooks();
}

void HeadlessGame::TearDown() { Engine::Shutdown(); }

void HeadlessGame::LoadScene(const std::string& name) { SceneManager::LoadNow(name); }

void HeadlessGame::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        Engine::Get().FrameFixed();
        // Every step the tests drive leaves the scene and the engine's modules whole.
        std::string broken = Engine::Get().Validate();
        // FAIL returns from Step only; callers carry on unless they check for fatal failures.
        if (!broken.empty()) FAIL() << "after a step: " << broken;
    }
}

void HeadlessGame::StepSeconds(float seconds) {
    // Rounds to the nearest frame: 1.2 s gives 72.
    int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    Step(frames);
}

}  // namespace pf::test
