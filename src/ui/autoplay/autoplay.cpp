#include "ui/autoplay/autoplay.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "game/arenas_spawner.h"
#include "game/character.h"
#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "creator/character_creator.h"
#include "creator/part_of_body.h"
#include "data/current_game_params.h"
#include "data/game_options.h"
#include "data/player_progress.h"
#include "data/resistance_data.h"
#include "enemies/boss.h"
#include "enemies/boss_bullet.h"
#include "enemies/enemies_spawner.h"
#include "enemies/simple_enemy.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "ui/creator/character_upgrade_ui.h"
#include "ui/game/finish_ui.h"
#include "ui/game/game_ui.h"
#include "ui/game/start_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(AutoPlayer);

namespace {

RefBase g_instance;

// The finger the player taps with; people's fingers and the mouse use lower numbers.
constexpr int kFinger = 9;

bool Shown(BaseUI* panel) {
    Canvas* c = panel ? panel->parentCanvas() : nullptr;
    return c && c->enabled() && panel->gameObject().activeInHierarchy();
}

bool IsUnder(const GameObject* child, const GameObject* parent) {
    for (const Transform* t = child ? &child->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == parent) return true;
    return false;
}

// Whether a button binding ("#creator/CharacterCreator.AddArm") names this method.
bool BindsMethod(const std::string& binding, const char* method) {
    size_t n = std::strlen(method);
    return binding.size() > n && binding[binding.size() - n - 1] == '.' &&
           binding.compare(binding.size() - n, n, method) == 0;
}

// What the scene holds of a kind now, as handles, in the scene's order; allocates nothing once
// the lists have grown.
template <class T>
void Look(const Scene& scene, std::vector<Ref<T>>& into) {
    Scratch<T*> found;
    scene.FindAll(*found);
    into.clear();
    for (T* t : *found) into.emplace_back(t);
}

// Room kept in each list of things the player watches on the arena.
constexpr size_t kListRoom = 64;

// Empties a list of handles and gives it room for kListRoom, with a scratch list ready for
// looking them up.
template <class T>
void EmptyWithRoom(std::vector<Ref<T>>& list) {
    list.clear();
    list.reserve(kListRoom);
    Scratch<T*>::KeepReady(1);
}

void StartAutoPlayer(Engine&) {
    if (GameOptions::Current().autoplay) AutoPlayer::Create();
}

}  // namespace

PF_BOOT_HOOK(autoplay, 1000, &StartAutoPlayer);

AutoPlayer* AutoPlayer::Instance() { return static_cast<AutoPlayer*>(g_instance.GetObject()); }

AutoPlayer* AutoPlayer::Create() {
    if (AutoPlayer* p = Instance()) return p;
    GameObject* go = CreateGameObject("AutoPlayer");
    DontDestroyOnLoad(go);
    auto* p = go->AddComponent<AutoPlayer>();
    g_instance = RefBase(p);
    return p;
}

void AutoPlayer::Awake() {
    g_instance = RefBase(this);
    wallStart_ = std::chrono::steady_clock::now();
    gameStart_ = Time::time();
    print_ = Engine::Get().options().headless;
    const GameOptions& game = GameOptions::Current();
    style_ = game.autoplayNovice ? Style::Novice : game.autoplayBeginner ? Style::Beginner : Style::Expert;
    screenOnly_ = game.autoplayScreenOnly;
}

AutoPlayer::StyleSettings AutoPlayer::SettingsOf(Style style) {
    StyleSettings s;
    switch (style) {
        case Style::Expert:
            break;
        case Style::Beginner:
            s = {0.3f, 40.0f, false, false};
            break;
        case Style::Novice:
            s = {0.6f, 50.0f, false, false};
            break;
    }
    return s;
}

void AutoPlayer::OnDestroy() {
    if (g_instance.GetObject() == this) g_instance = RefBase();
    if (auto* j = Engine::Get().scene().FindFirst<Joystick>()) j->ClearOverride();
}

std::string AutoPlayer::FormatResult(const LevelResult& r) {
    return fmt::format("level {0}: {1}, money {2}, {3:.1f} s", r.level, r.win ? "win" : "loss", r.money, r.seconds);
}

bool AutoPlayer::Waiting() const { return Time::time() < nextActionAt_; }
void AutoPlayer::WaitFor(float seconds) { nextActionAt_ = Time::time() + seconds; }

void AutoPlayer::Tap(Vec2 screen) {
    // Press and release are spread over two frames by the input queue: a short tap.
    Input::InjectTouch(kFinger, screen, TouchPhase::Began);
    Input::InjectTouch(kFinger, screen, TouchPhase::Ended);
}

Button* AutoPlayer::TappableButton(const char* method) const {
    Scratch<Button*> buttons;
    Engine::Get().scene().FindAll(*buttons);
    for (Button* b : *buttons) {
        bool bound = false;
        for (const auto& binding : b->bindings())
            if (BindsMethod(binding, method)) bound = true;
        if (!bound || !b->IsInteractable()) continue;
        auto* rect = b->GetComponent<RectTransform>();
        if (!rect) continue;
        UiRect r = rect->screenRect();
        if (r.width < 8 || r.height < 8) continue;  // still growing in
        // The press goes to whatever lies on top there: only tap when that is the button.
        if (!IsUnder(UI::ElementAt(r.center()), &b->gameObject())) continue;
        return b;
    }
    return nullptr;
}

bool AutoPlayer::TapButton(const char* method) {
    Button* b = TappableButton(method);
    if (!b) return false;
    Tap(b->GetComponent<RectTransform>()->screenRect().center());
    return true;
}

void AutoPlayer::OnSceneChanged(const std::string& name) {
    scene_ = name;
    sceneStart_ = Time::time();
    nextActionAt_ = sceneStart_ + 0.5f;
    fightStarted_ = false;
    lookUntil_ = -1;
    lookingAround_ = false;
    finishRecorded_ = false;
    playPressed_ = false;
    partsChosen_ = -1;
    levelPlayed_ = 0;
    lastMoney_ = -1;
    sidestepUntil_ = 0;
    nextSteerAt_ = 0;
    // The lists of what is on the arena keep their room from scene to scene, and start with room
    // for a busy arena, so that the rescans and steering of a fight allocate nothing.
    ArenaView fresh;
    fresh.bonuses.swap(arena_.bonuses);
    fresh.bombs.swap(arena_.bombs);
    fresh.bosses.swap(arena_.bosses);
    fresh.bullets.swap(arena_.bullets);
    arena_ = std::move(fresh);
    EmptyWithRoom(arena_.bonuses);
    EmptyWithRoom(arena_.bombs);
    EmptyWithRoom(arena_.bosses);
    EmptyWithRoom(arena_.bullets);
    Scratch<ArenaWall*>::KeepReady(1);
    Scratch<Button*>::KeepReady(1);
    seen_.clear();
    seen_.reserve(4 * kListRoom);
}

void AutoPlayer::Update() {
    if (done_) return;
    const std::string& name = SceneManager::ActiveSceneName();
    if (name != scene_) OnSceneChanged(name);
    WatchProgress(name);
    if (done_) return;
    if (name == "CharacterCreator") PlayCreator();
    else if (name == "Game") PlayGame();
    else if (name == "NewCharacter") PlayNewCharacter();
}

// ---- the creator ----------------------------------------------------------------------------

void AutoPlayer::PlayCreator() {
    // Between actions the player only waits: let the buttons grow in and the money settle after
    // each purchase, and a tapped part fly to the hero.
    if (Waiting()) return;
    Scene& scene = Engine::Get().scene();
    auto* upgrade = scene.FindFirst<CharacterUpgradeUI>();
    if (upgrade && Shown(upgrade)) {
        auto* progress = scene.FindFirst<PlayerProgress>();
        int money = progress ? progress->PlayerMoney() : 0;
        bool armOpen = TappableButton("AddArm") != nullptr;
        bool legOpen = TappableButton("AddLeg") != nullptr;
        int buy = autoplay::ChoosePurchase(money, upgrade->GetArmPrice(), armOpen, upgrade->GetLegPrice(), legOpen);
        // A purchase that did not go through (money unchanged) is not tried again.
        if (buy != 0 && money != lastMoney_) {
            lastMoney_ = money;
            TapButton(buy == 1 ? "AddArm" : "AddLeg");
            WaitFor(0.4f);
            return;
        }
        if (TapButton("LoadGameScene")) WaitFor(2.0f);
        return;
    }
    auto* creator = scene.FindFirst<CharacterCreator>();
    if (!creator) return;
    Scratch<PartOfBody*> offeredList, withExtraList;
    std::vector<PartOfBody*>& offered = *offeredList;
    for (const auto& p : creator->CurrentPartsOfBody())
        if (p != nullptr && p->gameObject().activeInHierarchy()) offered.push_back(p.get());
    if (offered.empty()) return;
    // Parts that bring a resistance or a buff first.
    std::vector<PartOfBody*>& withExtra = *withExtraList;
    for (PartOfBody* p : offered)
        if (p->Resistance() && p->Resistance()->ResistanceType() != ResistanceData::Type::None) withExtra.push_back(p);
    const auto& pool = withExtra.empty() ? offered : withExtra;
    PartOfBody* part = pool[Random::Range(0, static_cast<int>(pool.size()))];
    Camera* cam = Camera::main();
    if (!cam) return;
    // Aim where a ray from the camera really meets the part.
    Bounds box;
    for (Collider* c : part->gameObject().GetComponentsInChildren<Collider>(false))
        if (c->enabled() && !c->isTrigger()) box.Encapsulate(c->bounds());
    if (box.empty()) {
        WaitFor(0.2f);
        return;
    }
    const Vec3 offsets[] = {{0, 0, 0}, {0, 0.25f, 0}, {0, -0.25f, 0}, {0.25f, 0, 0}, {-0.25f, 0, 0}};
    for (const Vec3& o : offsets) {
        Vec3 world = box.center() + o * box.size();
        Vec3 s = cam->WorldToScreenPoint(world);
        if (s.z <= 0) continue;
        Vec2 screen{s.x, s.y};
        if (UI::IsPointOverUI(screen)) continue;
        RaycastHit hit;
        if (!Physics::Raycast(cam->ScreenPointToRay(screen), hit) || !hit.collider) continue;
        GameObject* target = &hit.collider->gameObject();
        if (Rigidbody* body = hit.collider->attachedRigidbody()) target = &body->gameObject();
        if (!IsUnder(target, &part->gameObject()) && !IsUnder(&part->gameObject(), target)) continue;
        Tap(screen);
        WaitFor(1.0f);
        return;
    }
    WaitFor(0.2f);
}

// ---- the arena ------------------------------------------------------------------------------

void AutoPlayer::Rescan() {
    Scene& scene = Engine::Get().scene();
    ArenaView& v = arena_;
    float now = Time::time();
    if (!v.found) {
        v.found = true;
        v.finish = Ref<FinishUI>(scene.FindFirst<FinishUI>());
        v.start = Ref<StartUI>(scene.FindFirst<StartUI>());
        v.game = Ref<GameUI>(scene.FindFirst<GameUI>());
        v.progress = Ref<PlayerProgress>(scene.FindFirst<PlayerProgress>());
        v.hero = Ref<Character>(scene.FindFirst<Character>());
        v.stick = Ref<Joystick>(scene.FindFirst<Joystick>());
        v.spawner = Ref<EnemiesSpawner>(scene.FindFirst<EnemiesSpawner>());
    }
    // Things on the arena come and go (bonuses come back, a boss appears, bombs go off): look
    // again now and then, and for boss blows often while a boss is about.
    if (now >= v.nextScan) {
        v.nextScan = now + 0.5f;
        Look(scene, v.bonuses);
        Look(scene, v.bombs);
        Look(scene, v.bosses);
        v.walls = Bounds();
        Scratch<ArenaWall*> walls;
        scene.FindAll(*walls);
        for (ArenaWall* w : *walls)
            for (const auto& c : w->gameObject().components())
                if (auto* col = CastTo<Collider>(c.get())) v.walls.Encapsulate(col->bounds());
    }
    if (!v.bosses.empty() && now >= v.nextBulletScan) {
        v.nextBulletScan = now + 0.1f;
        Look(scene, v.bullets);
    }
}

void AutoPlayer::PlayGame() {
    // A pause (the window lost the focus, the page was hidden) is resumed at once; no time
    // passes meanwhile, so the tap is repeated every few frames until it takes.
    if (Engine::Get().paused()) {
        if (Time::frameCount() % 8 == 0) TapButton("Resume");
        return;
    }
    Rescan();
    ArenaView& v = arena_;
    PlayerProgress* progress = v.progress.get();
    if (v.finish != nullptr && Shown(v.finish.get())) {
        FinishUI* finish = v.finish.get();
        if (!finishRecorded_) {
            finishRecorded_ = true;
            finishSeenAt_ = Time::time();
            if (v.stick != nullptr) v.stick->ClearOverride();
            LevelResult r;
            r.level = levelPlayed_ ? levelPlayed_ : (progress ? progress->LevelNumber() - (finish->IsWin() ? 1 : 0) : 0);
            r.win = finish->IsWin();
            r.money = progress ? progress->PlayerMoney() : 0;
            r.moneyBefore = moneyAtStart_;
            r.seconds = fightStarted_ ? Time::time() - fightStart_ : 0;
            fightSecondsTotal_ += r.seconds;
            results_.push_back(r);
            if (print_) {
                std::printf("%s\n", FormatResult(r).c_str());
                std::fflush(stdout);
            }
            int limit = GameOptions::Current().autoplayLevels;
            if (limit > 0 && static_cast<int>(results_.size()) >= limit) {
                done_ = true;
                double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
                float game = Time::time() - gameStart_;
                Log::Info(fmt::format("autoplay: {0} levels in {1:.1f} s of game time ({2:.1f} s fighting), {3:.2f} s wall: {4:.0f}x real time",
                                      results_.size(), game, fightSecondsTotal_, wall, wall > 0 ? game / wall : 0.0));
                Engine::Get().RequestQuit();
                return;
            }
            WaitFor(1.5f);
        }
        if (!Waiting() && TapButton("LoadCharacterCreatorScene")) WaitFor(2.0f);
        return;
    }
    if (v.start != nullptr && Shown(v.start.get()) && !fightStarted_) {
        if (progress) {
            levelPlayed_ = progress->LevelNumber();
            moneyAtStart_ = progress->PlayerMoney();
        }
        if (Waiting()) return;
        const auto& data = progress ? progress->PlayerProgressData() : PlayerProgressData{};
        bool pressed = false;
        // A beginner or a novice just presses play.
        bool boosts = SettingsOf(style_).boosts;
        if (!boosts) pressed = TapButton("GoToGame");
        if (!pressed && boosts && data.NumberArms >= StartUI::kLimbsForBoost) pressed = TapButton("AddShield");
        if (!pressed && boosts && data.NumberLegs >= StartUI::kLimbsForBoost) pressed = TapButton("AddSpeed");
        if (!pressed) pressed = TapButton("GoToGame");
        WaitFor(pressed ? 0.5f : 0.2f);
        return;
    }
    if (v.game != nullptr && Shown(v.game.get())) {
        if (!fightStarted_) {
            fightStarted_ = true;
            fightStart_ = Time::time();
            lastCheckAt_ = fightStart_;
        }
        // A thumb on a joystick corrects a few times a second, not every frame.
        if (Time::time() >= nextSteerAt_) {
            nextSteerAt_ = Time::time() + SettingsOf(style_).steerInterval;
            Steer();
        }
    }
}

void AutoPlayer::Fail(const std::string& why) {
    Log::Error(why);
    if (Joystick* stick = arena_.stick.get()) stick->ClearOverride();
    done_ = true;
    failed_ = true;
    Engine::Get().RequestQuitWithFailure(kFailedRunStatus);
}

void AutoPlayer::Steer() {
    ArenaView& v = arena_;
    Character* hero = v.hero.get();
    Joystick* stick = v.stick.get();
    if (!hero || !stick) return;
    if (hero->IsDead()) {
        stick->ClearOverride();
        return;
    }
    // NOTE: a hero knocked over a wall falls for ever and the fight can never end; no input can
    // bring it back, so the run stops with an error instead of hanging.
    if (hero->transform().position().y < kFellOutY) {
        Fail(fmt::format("autoplay: level {0}: the hero fell out of the arena at ({1:.1f}, {2:.1f}); stopping",
                         levelPlayed_, hero->transform().position().x, hero->transform().position().z));
        return;
    }
    // NOTE: every fight ends (a lasting touch counts again), so one still going after this long
    // is a fault of the game: the run fails instead of hanging.
    if (Time::time() - fightStart_ > stuckFightSeconds_) {
        Fail(fmt::format("autoplay: level {0}: the fight has not ended after {1:.0f} s (the hero is at "
                         "({2:.1f}, {3:.1f})); stopping",
                         levelPlayed_, stuckFightSeconds_, hero->transform().position().x,
                         hero->transform().position().z));
        return;
    }
    autoplay::HeroState me;
    me.level = hero->Level();
    me.health = hero->Health();
    me.maxHealth = hero->MaxHealth();
    me.shield = hero->IsShield();
    me.action = hero->IsAction();
    if (CurrentGameParams* params = CurrentGameParams::Instance(); params && params->ResistanceData.get())
        me.resistanceType = static_cast<int>(params->ResistanceData->ResistanceType());
    bool giveUp = Time::time() - fightStart_ > kGiveUpSeconds;

    LookAtTheArena(me, giveUp);
    std::vector<autoplay::Seen>& seen = seen_;

    autoplay::SteerParams params;
    if (!v.walls.empty()) {
        params.areaMin = Vec2(v.walls.min.x, v.walls.min.z) + Vec2(1.0f);
        params.areaMax = Vec2(v.walls.max.x, v.walls.max.z) - Vec2(1.0f);
    }
    const StyleSettings style = SettingsOf(style_);
    if (!style.plan) params = autoplay::BeginnerParams(params);
    Vec2 pos = autoplay::Ground(hero->transform().position());
    if (screenOnly_) LookAround(pos, params);
    Vec2 aim = autoplay::SteerDirection(pos, seen, params);
    Vec2 dir = aim;
    if (style.wobbleDegrees > 0) dir = autoplay::Wobble(dir, Random::Range(-style.wobbleDegrees, style.wobbleDegrees));

    // A hero pressing against a prop or a corner gets nowhere: step aside for a moment.
    float now = Time::time();
    if (now - lastCheckAt_ >= 1.5f) {
        if (glm::length(pos - lastCheckPos_) < 0.6f && glm::length(dir) > 0.5f) {
            Vec2 side{-dir.y, dir.x};
            sidestep_ = Random::Range(0, 2) == 0 ? side : -side;
            sidestepUntil_ = now + 0.8f;
        }
        lastCheckPos_ = pos;
        lastCheckAt_ = now;
    }
    bool sidestep = now < sidestepUntil_;
    if (sidestep) dir = glm::normalize(dir * 0.3f + sidestep_);
    stick->SetOverride(dir);
    lastSteer_ = {now, aim, dir, sidestep, lookingAround_};
}

// ---- the hero-unlock scene ------------------------------------------------------------------

void AutoPlayer::PlayNewCharacter() {
    // Watch the hero being built for a moment, then claim it.
    if (Time::time() - sceneStart_ < 2.5f || Waiting()) return;
    if (TapButton("ClaimCharacter")) WaitFor(2.0f);
}

}  // namespace pf
