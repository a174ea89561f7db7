// The built-in player (--autoplay): plays the game through the same input a person gives it.
// It taps parts in the creator, buys arms or legs when the money allows, presses play, takes a
// boost at the start panel, steers the on-screen joystick through the fight, presses continue
// and claim. Every finished level is kept as a result; headless runs print one line per level,
// and after --levels N finished levels the player asks the program to quit.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/scene.h"
#include "ui/autoplay/autoplay_policy.h"

namespace pf {

class Bomb;
class Boss;
class BossBullet;
class Button;
class Character;
class EnemiesSpawner;
class FinishUI;
class GameUI;
class Joystick;
class LevelUpBonus;
class PlayerProgress;
class StartUI;

class AutoPlayer : public Component {
    PF_TYPE(AutoPlayer)
public:
    struct LevelResult {
        int level = 0;       // the level number that was played
        bool win = false;
        int money = 0;       // the player's money once the finish panel is up
        int moneyBefore = 0; // and at the start panel
        float seconds = 0;   // game time from pressing play to the end of the fight
    };

    // The player of this run, or null when --autoplay is off.
    static AutoPlayer* Instance();
    // Makes the player (on a scene object that survives scene loads) unless there is one.
    static AutoPlayer* Create();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    const std::vector<LevelResult>& results() const { return results_; }
    // "level 3: win, money 650, 41.2 s"
    static std::string FormatResult(const LevelResult& r);
    // Whether results are printed to stdout (on for headless runs).
    void SetPrintResults(bool v) { print_ = v; }
    // Game time the player has spent in fights, and since it started.
    float fightSeconds() const { return fightSecondsTotal_; }

    // Seconds of fight after which the player stops avoiding stronger enemies, so that a fight
    // that cannot be won still ends.
    static constexpr float kGiveUpSeconds = 150.0f;
    // Below this height the hero has left the arena.
    static constexpr float kFellOutY = -20.0f;
    // How often the joystick is set during a fight.
    static constexpr float kSteerInterval = 0.05f;
    // How the player plays: an expert weighs what it goes for, steers steadily and takes the
    // boosts; a beginner and a novice walk at the nearest thing they want, look up from the thumb
    // seldom, steer off by up to some angle and just press play.
    enum class Style { Expert, Beginner, Novice };
    struct StyleSettings {
        float steerInterval = kSteerInterval;  // seconds between two settings of the joystick
        float wobbleDegrees = 0;               // the direction is off by up to this much either way
        bool plan = true;                      // weighs pickups against prey, keeps well off threats
        bool boosts = true;                    // takes the shield or speed boost at the start panel
    };
    static StyleSettings SettingsOf(Style style);
    Style style() const { return style_; }
    void SetStyle(Style s) { style_ = s; }
    bool IsBeginner() const { return style_ == Style::Beginner; }
    // A player that knows only what the screen shows: it goes for bonuses and enemies inside the
    // game camera's view, keeps off the threats and bombs it sees, and with nothing in view walks
    // about the arena looking for them (--screen-only).
    bool screenOnly() const { return screenOnly_; }
    void SetScreenOnly(bool v) { screenOnly_ = v; }
    // The last setting of the joystick in a fight: where the player meant to go, and what it gave
    // the stick (the aim turned by its unsteady thumb); `sidestep` while it steps round a prop,
    // `lookingAround` while a screen-only player sees nothing to go for.
    struct SteerSample {
        float at = -1;  // game time, -1 before the first
        Vec2 aim{0};
        Vec2 given{0};
        bool sidestep = false;
        bool lookingAround = false;
    };
    const SteerSample& lastSteer() const { return lastSteer_; }
    // A fight still going after this long is stuck for good: the run fails.
    static constexpr float kStuckFightSeconds = 900.0f;
    void SetStuckFightSeconds(float seconds) { stuckFightSeconds_ = seconds; }
    // A screen (the creator, the start or finish panel, the hero-unlock scene, any other) on
    // which nothing has moved on for this long is stuck for good: the run fails. Fights have
    // their own limit above.
    static constexpr float kStuckScreenSeconds = 60.0f;
    // What the program exits with when the built-in player had to give up on a run.
    static constexpr int kFailedRunStatus = 3;
    // Whether the run was given up (a stuck fight, a hero fallen out of the arena).
    bool failed() const { return failed_; }

private:
    void OnSceneChanged(const std::string& name);
    void PlayCreator();
    void PlayGame();
    void PlayNewCharacter();
    void Rescan();
    void Steer();
    // Fills seen_ with what the player knows of the arena now: everything, or for a screen-only
    // player what the game camera shows (autoplay_sight.cpp).
    void LookAtTheArena(const autoplay::HeroState& me, bool giveUp);
    // A screen-only player with nothing to go for in view heads for a spot of the arena it has not
    // looked at, a new one now and then: adds it to seen_ as the goal (autoplay_sight.cpp).
    void LookAround(Vec2 hero, const autoplay::SteerParams& params);
    // Ends the run as a failure with this error line.
    void Fail(const std::string& why);
    // Outside fights: notes what the screen shows, and fails the run when it has not changed for
    // kStuckScreenSeconds (autoplay_progress.cpp).
    void WatchProgress(const std::string& scene);

    // A button bound to `method` ("AddShield") that a tap at its centre would press now.
    Button* TappableButton(const char* method) const;
    bool TapButton(const char* method);
    void Tap(Vec2 screen);
    bool Waiting() const;
    void WaitFor(float seconds);

    std::vector<LevelResult> results_;
    std::chrono::steady_clock::time_point wallStart_;
    float gameStart_ = 0;
    std::string scene_;
    float sceneStart_ = 0;
    float nextActionAt_ = 0;
    bool print_ = false;
    bool done_ = false;
    bool failed_ = false;
    float stuckFightSeconds_ = kStuckFightSeconds;
    Style style_ = Style::Expert;
    bool screenOnly_ = false;
    // Where a screen-only player looking around heads, and until when it keeps to that spot.
    Vec2 lookAt_{0};
    float lookUntil_ = -1;
    bool lookingAround_ = false;
    SteerSample lastSteer_;
    // What the screen showed when it last moved on, and since when (game time).
    uint64_t screenState_ = 0;
    float screenSince_ = 0;

    // Game scene.
    bool fightStarted_ = false;
    bool finishRecorded_ = false;
    float fightStart_ = 0;
    float fightSecondsTotal_ = 0;
    int levelPlayed_ = 0;
    int moneyAtStart_ = 0;
    bool playPressed_ = false;
    float finishSeenAt_ = 0;
    // Unsticking: where the hero was at the last check, and a sidestep while it lasts.
    Vec2 lastCheckPos_{0};
    float lastCheckAt_ = 0;
    float sidestepUntil_ = 0;
    Vec2 sidestep_{0};

    // What the player keeps an eye on in the Game scene.
    struct ArenaView {
        bool found = false;
        Ref<FinishUI> finish;
        Ref<StartUI> start;
        Ref<GameUI> game;
        Ref<PlayerProgress> progress;
        Ref<Character> hero;
        Ref<Joystick> stick;
        Ref<EnemiesSpawner> spawner;
        std::vector<Ref<LevelUpBonus>> bonuses;
        std::vector<Ref<Bomb>> bombs;
        std::vector<Ref<Boss>> bosses;
        std::vector<Ref<BossBullet>> bullets;
        Bounds walls;
        float nextScan = 0;
        float nextBulletScan = 0;
    };
    ArenaView arena_;
    std::vector<autoplay::Seen> seen_;
    float nextSteerAt_ = 0;

    // Creator scene.
    int partsChosen_ = -1;
    int lastMoney_ = -1;
};

}  // namespace pf
