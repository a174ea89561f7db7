// Shows one of the scene's level roots, keeping its own level counter in the preferences store
// ("CurrentLevel": index of the level, "TotalLevel": levels started so far, counting the first),
// reports each level start to analytics, and moves on or restarts by reloading the first scene.
#pragma once
#include <vector>

#include "engine/scene.h"
#include "services/level.h"

namespace pf {

class LevelLoader : public Component {
    PF_TYPE(LevelLoader)
public:
    static constexpr const char* kCurrentLevelKey = "CurrentLevel";
    static constexpr const char* kTotalLevelKey = "TotalLevel";

    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;
    void Start() override;

    // Button handlers.
    void LoadNextLevel();
    void RestartLevel();

    int CurrentLevel() const { return _currentLevel; }
    const std::vector<Ref<Level>>& Levels() const { return _levels; }
    void SetLevels(std::vector<Ref<Level>> levels) { _levels = std::move(levels); }

private:
    void LoadLevel();
    void SetLevel();

    std::vector<Ref<Level>> _levels;
    int _levelForLoad = 0;
    int _currentLevel = 0;
};

}  // namespace pf
