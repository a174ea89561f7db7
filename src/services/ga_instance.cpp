/*
 * Turns level starts, completions and failures into analytics progression events, and the stored
 * scores into resource events. The first component to wake claims the static instance and
 * initialises the client. Completing a level also sends the scores, which are read from the
 * preferences at that moment, so new values must be stored before the completion is reported.
 */
#include "services/ga_instance.h"

#include <fmt/format.h>

#include "engine/analytics.h"
#include "engine/prefs.h"

namespace pf {

PF_REGISTER_COMPONENT(GAInstance);

RefBase GAInstance::instance_;

GAInstance* GAInstance::Instance() { return dynamic_cast<GAInstance*>(instance_.GetObject()); }

void GAInstance::Awake() {
    if (Instance() == nullptr) {
        instance_ = RefBase(this);
        Analytics::Initialize();
    }
    DontDestroyOnLoad(&gameObject());
}

void GAInstance::OnDestroy() {
    // Only the registered instance clears the handle, so destroying a later copy leaves the first
    // one reachable.
    if (Instance() == this) instance_.Reset();
}

std::string GAInstance::SecondsText(float seconds) { return fmt::format("{}", seconds); }

void GAInstance::LevelStartedEvent(int currentLevel, int totalLevel) {
    Analytics::ProgressionEvent(Analytics::ProgressionStatus::Start, fmt::format("CurrentLevel {}", currentLevel),
                                fmt::format("TotalLevel {}", totalLevel));
}

void GAInstance::LevelCompleteEvent(int level, float seconds) {
    Analytics::ProgressionEvent(Analytics::ProgressionStatus::Complete, fmt::format("CurrentLevel {}", level),
                                SecondsText(seconds) + " sec");
    ScoresCountEvent();
}

void GAInstance::LevelFailEvent(int level, float seconds, const std::string& reason) {
    Analytics::ProgressionEvent(Analytics::ProgressionStatus::Fail, fmt::format("CurrentLevel {}", level), reason,
                                SecondsText(seconds) + " sec");
}

void GAInstance::ScoresCountEvent() {
    // Each key is checked on its own: a missing one sends nothing, while a stored zero is still
    // sent as 0.
    if (Prefs::HasKey("Scores"))
        Analytics::ResourceEvent(Analytics::FlowType::Source, "Scores", static_cast<float>(Prefs::GetInt("Scores")),
                                 "Count", "CurrentScores");
    if (Prefs::HasKey("TotalScores"))
        Analytics::ResourceEvent(Analytics::FlowType::Source, "Scores",
                                 static_cast<float>(Prefs::GetInt("TotalScores")), "Count", "TotalScores");
}

}  // namespace pf
