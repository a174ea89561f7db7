// The fixture of the fights on the real "Game" scene: a test places bodies and sets levels, the
// physics world reports the contacts and the hero's rules decide the outcome.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "arena/hazards.h"
#include "creator/character_model.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "enemies/boss.h"
#include "enemies/enemies_spawner.h"
#include "enemies/enemy_movement.h"
#include "enemies/simple_enemy.h"
#include "arena/level_up_bonus.h"
#include "game/character.h"
#include "game/character_movement.h"
#include "engine/assets.h"
#include "engine/physics.h"
#include "support/headless_game.h"

namespace pf::test {

inline constexpr const char* kSpikesResistance = "Specifications/Resistance/1_IceProtection.json";
inline constexpr const char* kFireResistance = "Specifications/Resistance/2_FireProtection.json";
inline constexpr const char* kPoisonResistance = "Specifications/Resistance/4_PoisonProtection.json";
inline constexpr const char* kHealthBuff = "Specifications/Resistance/5_Health.json";

inline const char* BombTemplate(Bomb::BombType t) {
    switch (t) {
        case Bomb::BombType::Fire: return "templates/arena/bomb_fire.json";
        case Bomb::BombType::Poison: return "templates/arena/bomb_poison.json";
        default: return "templates/arena/bomb_ice.json";
    }
}

class ArenaScene : public test::HeadlessGame {
protected:
    // Loads the Game scene on a level number (level number 2: arena 2 and one enemy of level 1
    // with a cap of 15) with an optional buff, and waits until the hero stands on the floor and
    // handles contacts.
    void Play(int levelNumber = 2, const char* buff = nullptr, int arms = 1, int legs = 1) {
        std::ofstream(DataFile("PlayerProgress.txt"))
            << "{\"PlayerMoney\":100,\"LevelNumber\":" << levelNumber << ",\"NumberArms\":" << arms
            << ",\"NumberLegs\":" << legs << "}";
        LoadScene("Game");
        params = CurrentGameParams::Instance();
        ASSERT_NE(params, nullptr);
        if (buff) params->BonusData = &Assets::Load<ResistanceData>(buff);
        hero = Ref<Character>(scene().FindFirst<Character>());
        ASSERT_NE(hero, nullptr);
        spawner = Ref<EnemiesSpawner>(scene().FindFirst<EnemiesSpawner>());
        ASSERT_NE(spawner, nullptr);
        levelEvents.clear();
        finishEvents.clear();
        needMoreLevel = 0;
        hero->OnLevelUp.Add([this](int level) { levelEvents.push_back(level); });
        hero->OnFinishGame.Add([this](bool win) { finishEvents.push_back(win); });
        hero->OnNeedMoreLevel.Add([this] { ++needMoreLevel; });
        ASSERT_TRUE(StepUntil([&] { return hero->IsDamageReady(); }, 2.0f)) << "the hero never touched the floor";
        movement = Ref<CharacterMovement>(hero->GetComponent<CharacterMovement>());
        ASSERT_NE(movement, nullptr);
    }
    void Fight() {
        hero->StartGame();
        StepSeconds(5.1f);
        ASSERT_TRUE(hero->IsAction());
    }
    void SetResistance(const char* path) { params->ResistanceData = &Assets::Load<ResistanceData>(path); }

    static float Radius(GameObject& go) {
        if (auto* c = go.GetComponent<CapsuleCollider>()) return c->radius * go.transform().lossyScale().x;
        if (auto* b = go.GetComponent<BoxCollider>()) return 0.5f * b->size.x * go.transform().lossyScale().x;
        return 0.5f;
    }
    // Moves a solid object so that it overlaps the hero's side a little: the next physics step
    // reports the contact to both of them.
    void PutBeside(GameObject& go, float side = 1.0f) {
        // A hero that stood still for a while sleeps, and a collider moved by code does not
        // wake it.
        hero->GetComponent<Rigidbody>()->WakeUp();
        float gap = Radius(hero->gameObject()) + Radius(go) - 0.1f;
        Vec3 p = hero->transform().position();
        go.transform().SetPosition(Vec3(p.x + side * gap, p.y, p.z));
    }
    // Triggers overlap the hero where it stands.
    void PutOnHero(GameObject& go) { go.transform().SetPosition(hero->transform().position()); }

    // Every level change knocks an enemy back, and a knock-back lets it walk again 0.5 s later:
    // the test's enemy is stopped once that is over, so that it touches the hero only where the
    // test puts it.
    void SetEnemyLevel(const Ref<SimpleEnemy>& enemy, int level) {
        ASSERT_NE(enemy, nullptr);
        enemy->SetLevel(level);
        ASSERT_TRUE(StepUntil([&] { return enemy->Movement()->IsMove(); }, 1.0f));
        enemy->Movement()->SetIsMove(false);
        enemy->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
    }
    SimpleEnemy* FirstEnemy() { return spawner->Enemies().empty() ? nullptr : spawner->Enemies().front().get(); }
    LevelUpBonus* BonusOfLevel(int level) {
        for (auto* b : scene().FindAll<LevelUpBonus>())
            if (!b->IsTaken() && b->gameObject().activeInHierarchy() && b->Level() == level) return b;
        return nullptr;
    }
    Bomb* PlaceBomb(Bomb::BombType type, float side = 1.0f) {
        GameObject* go = Instantiate(Assets::Load<Template>(BombTemplate(type)), Vec3(0, 0, 40), Quat(1, 0, 0, 0));
        PutBeside(*go, side);
        return go->GetComponent<Bomb>();
    }
    // A bomb beside the hero, and the steps until the hero has handled it.
    void TouchBomb(Bomb::BombType type, float side = 1.0f) {
        Ref<Bomb> bomb(PlaceBomb(type, side));
        ASSERT_TRUE(StepUntil([&] { return bomb == nullptr; }, 0.5f)) << "the bomb was never touched";
        StepSeconds(0.15f);  // contacts ready again
    }
    size_t ArmsLeft() { return hero->GetComponentInChildren<CharacterModel>()->ArmsMeshes().size(); }
    // A handled enemy or boss contact always raises OnLevelUp with the current level.
    bool StepUntilHandled(size_t eventsBefore, float seconds = 0.5f) {
        return StepUntil([&] { return levelEvents.size() > eventsBefore; }, seconds);
    }
    // Holds each simple enemy of the level against the hero until it falls; the last one brings
    // the boss. The hero must be at least as strong as the enemies.
    // `heroBefore`, when given, gets where the hero stood in the step before the boss came.
    Ref<Boss> ReachTheBoss(Vec3* heroBefore = nullptr) {
        for (int frame = 0; frame < 60 * 60 && scene().FindFirst<Boss>() == nullptr; ++frame) {
            if (heroBefore != nullptr && hero != nullptr) *heroBefore = hero->transform().position();
            Ref<SimpleEnemy> enemy = FirstEnemy();
            if (enemy != nullptr && !enemy->IsDying() && hero != nullptr && !hero->IsDead()) {
                enemy->Movement()->SetIsMove(false);
                enemy->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
                PutBeside(enemy->gameObject());
            }
            Step();
        }
        return Ref<Boss>(scene().FindFirst<Boss>());
    }
    CurrentGameParams* params = nullptr;
    // Handles, not pointers: a scene thing that goes during play reads as null and fails the
    // test instead of crashing it.
    Ref<Character> hero;
    Ref<CharacterMovement> movement;
    Ref<EnemiesSpawner> spawner;
    std::vector<int> levelEvents;
    std::vector<bool> finishEvents;
    int needMoreLevel = 0;
};

}  // namespace pf::test
