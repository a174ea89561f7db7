/*
 * Picks the level root to show from the stored index, activates it and reports the start. Moving
 * on stores the next index and a raised total before loading scene 0, because the reloaded loader
 * reads them back in its Start. A restart loads the scene without storing anything, so the same
 * index is used again.
 */
#include "services/level_loader.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_manager.h"
#include "services/ga_instance.h"

namespace pf {

PF_REGISTER_COMPONENT(Level);
PF_REGISTER_COMPONENT(LevelLoader);

void LevelLoader::Describe(Fields& f) {
    f("_levels", _levels);
    f("_levelForLoad", _levelForLoad);
}

void LevelLoader::DescribeMethods(Methods& m) {
    m("LoadNextLevel", this, &LevelLoader::LoadNextLevel);
    m("RestartLevel", this, &LevelLoader::RestartLevel);
}

void LevelLoader::Start() {
    // With no stored index, play begins at index 0 with a total of 1, which already counts the
    // level about to be shown.
    if (Prefs::HasKey(kCurrentLevelKey)) {
        _currentLevel = Prefs::GetInt(kCurrentLevelKey);
    } else {
        _currentLevel = 0;
        Prefs::SetInt(kCurrentLevelKey, 0);
        Prefs::SetInt(kTotalLevelKey, 1);
    }
    LoadLevel();
}

void LevelLoader::LoadLevel() {
    int n = static_cast<int>(_levels.size());
    if (_currentLevel < 0 || _currentLevel >= n) {
        Log::Error("LevelLoader on " + gameObject().Name() + ": stored level " + std::to_string(_currentLevel) +
                   " is not one of the " + std::to_string(n) + " levels; showing the first");
        _currentLevel = 0;
    }
    // With no levels even index 0 is out of range, so activation is skipped while the start is
    // still reported.
    if (n > 0) {
        if (Level* level = _levels[_currentLevel].get()) level->gameObject().SetActive(true);
        else Log::Error("LevelLoader on " + gameObject().Name() + ": level " + std::to_string(_currentLevel) + " is not set");
    }
    if (GAInstance* ga = GAInstance::Instance())
        ga->LevelStartedEvent(Prefs::GetInt(kCurrentLevelKey), Prefs::GetInt(kTotalLevelKey));
    else
        Log::Error("LevelLoader: no GAInstance awake; the level start is not reported");
}

void LevelLoader::LoadNextLevel() {
    _currentLevel = _currentLevel + 1;
    // With 3 levels, index 2 becomes 3 and wraps to 0, while the total keeps growing.
    if (_currentLevel >= static_cast<int>(_levels.size())) _currentLevel = 0;
    Prefs::SetInt(kTotalLevelKey, Prefs::GetInt(kTotalLevelKey) + 1);
    Prefs::SetInt(kCurrentLevelKey, _currentLevel);
    SceneManager::Load(0);
}

void LevelLoader::RestartLevel() { SceneManager::Load(0); }

void LevelLoader::SetLevel() {
    if (_levelForLoad != 0) Prefs::SetInt(kCurrentLevelKey, _levelForLoad - 1);
}

}  // namespace pf
