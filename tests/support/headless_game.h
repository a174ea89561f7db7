// HeadlessGame: boots the engine headless with a temporary data folder and a fixed seed, loads
// real scene files, steps simulated time. Scene-level tests play the real scenes with it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "data/game_options.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"

namespace pf::test {

// A fresh, empty temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Lays the files below `from` into `to` (folders made, files already in `to` kept) as hard links,
// or as copies where a link cannot be made: a folder of assets to change without a byte copied,
// and with no symbolic link, which the game refuses to follow out of its asset folder. Change a
// file of it by writing a new one in its place (ReplaceFile), never through the link.
void LinkFiles(const std::string& from, const std::string& to);
// Writes `text` as a new file at path (a link there is removed first, leaving its original as
// it was).
void ReplaceFile(const std::string& path, const std::string& text);

class HeadlessGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Boots again with these options (data folder and seed of this fixture unless set).
    void Reboot(EngineOptions o, const GameOptions& game = {});
    EngineOptions DefaultOptions() const;

    void LoadScene(const std::string& name);
    void Step(int frames = 1);
    void StepSeconds(float seconds);
    // Steps until pred() holds or the time runs out; returns whether it held.
    template <class P>
    bool StepUntil(P pred, float maxSeconds) {
        int frames = static_cast<int>(maxSeconds * 60.0f) + 1;
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    Engine& engine() { return Engine::Get(); }
    Scene& scene() { return Engine::Get().scene(); }
    std::string DataFile(const std::string& name) const { return data_.File(name); }

    TempDir data_;
    uint64_t seed_ = 12345;
};

}  // namespace pf::test
