// The keeper of the analytics client: the first one to wake initialises the client; every copy
// survives scene loads. Sends the level progression and score events.
#pragma once
#include <string>

#include "engine/scene.h"

namespace pf {

class GAInstance : public Component {
    PF_TYPE(GAInstance)
public:
    // The first GAInstance that woke up, or null.
    static GAInstance* Instance();

    void Awake() override;
    void OnDestroy() override;

    // Progression Start: "CurrentLevel {n}", "TotalLevel {n}".
    void LevelStartedEvent(int currentLevel, int totalLevel);
    // Progression Complete: "CurrentLevel {n}", "{seconds} sec"; then the score events.
    void LevelCompleteEvent(int level, float seconds);
    // Progression Fail: "CurrentLevel {n}", reason, "{seconds} sec".
    void LevelFailEvent(int level, float seconds, const std::string& reason);
    // Resource events for the stored "Scores" and "TotalScores", when present.
    void ScoresCountEvent();

    // Seconds as the progression strings show them ("12.5", "3").
    static std::string SecondsText(float seconds);

private:
    static RefBase instance_;
};

}  // namespace pf
