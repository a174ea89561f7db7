/*
 * Builds a hero step by step: each step offers up to three random parts of one kind, and a pick
 * leads to the next. SceneLoadEventCatcher prepares settings and progress after the scene load,
 * then calls StartSpawn, which collects the platforms and the pool of parts. SpawnPartsOfBody
 * subscribes SelectPartOfBody to every part it offers, and SelectPartOfBody records the pick and
 * calls SpawnPartsOfBody again. _partsOfBodyCounter holds the kind on offer, and _zoneCounter the
 * platforms filled in the current step.
 */
#include "creator/character_creator.h"

#include <algorithm>
#include <cstdint>

#include "creator/character_model.h"
#include "creator/creator_camera.h"
#include "creator/part_of_body.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "data/settings_info.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "creator/resistance_panel_ui.h"
#include "panels/character_creator_ui_setter.h"

namespace pf {

PF_REGISTER_COMPONENT(Platform);
PF_REGISTER_COMPONENT(CharacterCreator);
PF_REGISTER_COMPONENT(Laser);
PF_REGISTER_COMPONENT(SceneLoadEventCatcher);

namespace {
constexpr int kZones = 3;
constexpr int32_t kShuffleKeyLimit = 2147483647;  // keys are drawn below 2^31 - 1
}  // namespace

void CharacterCreator::Describe(Fields& f) {
    f.Required("_playerProgress", _playerProgress);
    f.Required("_resistancePanelUI", _resistancePanelUI);
    f("_resistancesData", _resistancesData);
    f("_bonusData", _bonusData);
    f("_spawnParticle", _spawnParticle);
}

void CharacterCreator::StartSpawn() {
    _characterModel = Ref<CharacterModel>(CurrentScene().FindFirst<CharacterModel>());
    _partsOfBodyPlatforms.clear();
    // The order of this list decides which platform is zone 0, 1 or 2.
    for (Platform* p : CurrentScene().FindAll<Platform>()) _partsOfBodyPlatforms.emplace_back(&p->gameObject());
    LoadPartsOfBodyData();
    SpawnPartsOfBody();
}

// Only parts of heroes the player has available enter the pool. It holds plain pointers, so the
// character data must outlive it.
void CharacterCreator::LoadPartsOfBodyData() {
    _partsOfBodyData.clear();
    _charactersData = Assets::LoadAll<CharacterData>("Specifications/Characters");
    for (const CharacterData* hero : _charactersData) {
        if (!_playerProgress->GetCharacterAvailabilty(hero->CharacterName())) continue;
        for (auto& part : hero->PartsOfBody()) _partsOfBodyData.push_back(part.get());
    }
}

void CharacterCreator::SpawnPartsOfBody() {
    // Runs on the first call only, so that the panel starts empty; later steps leave its list
    // alone here.
    if (!_hasCurrentPartsOfBody) {
        _hasCurrentPartsOfBody = true;
        _currentPartsOfBody.clear();
        _resistancePanelUI->ClearCurrentPartsOfBody();
    }
    DestroyPartsOfBody();
    _zoneCounter = 0;

    // A new generator every step: every offer is a fresh draw from the whole pool.
    Rng rng(Random::NewSeed());
    std::vector<std::pair<int32_t, const PartOfBodyData*>> keyed;
    keyed.reserve(_partsOfBodyData.size());
    for (const PartOfBodyData* d : _partsOfBodyData) keyed.emplace_back(rng.Range(0, kShuffleKeyLimit), d);
    // Sorting by random key shuffles the pool: keys 70, 10, 40 for parts A, B, C give B, C, A.
    // Equal keys keep their pool order.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });

    const PlayerProgressData& progress = _playerProgress->PlayerProgressData();
    for (auto& [key, d] : keyed) {
        // With fewer than three platforms the step offers fewer parts instead of indexing past the
        // list.
        if (_zoneCounter >= kZones || _zoneCounter >= static_cast<int>(_partsOfBodyPlatforms.size())) break;
        // A part of another kind is passed over without using up a zone.
        if (static_cast<int>(d->TypePartOfBody()) != _partsOfBodyCounter) continue;
        GameObject* zone = _partsOfBodyPlatforms[_zoneCounter].get();
        const Template& tpl = *d->PartOfBody();
        const GameObject& proto = tpl.prototype();
        GameObject* go = Instantiate(tpl, proto.transform().position(), proto.transform().rotation(), &zone->transform());
        auto* part = go->GetComponent<PartOfBody>();
        switch (d->TypePartOfBody()) {
            case PartOfBodyData::Type::Legs: {
                part->Init(d, progress.NumberLegs, true);
                // The resistance belongs to the zone, not to the part: whichever legs land in zone
                // 0 get entry 0. The list needs an entry for every zone in use; an empty or
                // unavailable one leaves the legs without a resistance.
                const ResistanceData* r = _resistancesData[_zoneCounter].get();
                if (r && _playerProgress->GetBuffsAvailabilty(r->ResistanceName()))
                    static_cast<Legs*>(part)->SetResistance(r);
                break;
            }
            case PartOfBodyData::Type::Body: {
                part->Init(d, progress.NumberArms, true);
                // Bodies follow the same rule by zone, with the bonus list and the number of arms.
                const ResistanceData* r = _bonusData[_zoneCounter].get();
                if (r && _playerProgress->GetBuffsAvailabilty(r->ResistanceName())) static_cast<Body*>(part)->SetBonus(r);
                break;
            }
            case PartOfBodyData::Type::Head: part->Init(d, 1, true); break;
        }
        _currentPartsOfBody.emplace_back(part);
        _resistancePanelUI->AddPartOfBody(part);
        part->OnPartOfBodySelected.Add(this, &CharacterCreator::SelectPartOfBody);
        ++_zoneCounter;
        if (_zoneCounter == kZones) break;
    }

    // The test comes before the increment, so the event is raised by the call that works with 3,
    // after its parts are placed, and not by the call before it.
    if (_partsOfBodyCounter == 3) OnCharacterIsReady.Raise();
    ++_partsOfBodyCounter;
}

void CharacterCreator::SelectPartOfBody(const PartOfBodyData* partOfBodyData, GameObject* /*spawnPoint*/) {
    ShowSpawnParticles();
    if (auto* params = CurrentGameParams::Instance()) params->AddPartOfBody(AssetRef<PartOfBodyData>(partOfBodyData));
    _characterModel->SetPartOfBody(partOfBodyData);
    // _zoneCounter still holds the number of parts in the step just finished; SpawnPartsOfBody
    // resets it, so the event has to come first.
    OnAddNewPartOfBody.Raise(_zoneCounter);
    // This removes the offered parts, including the one whose event is being handled, so it comes
    // last.
    SpawnPartsOfBody();
}

void CharacterCreator::DestroyPartsOfBody() {
    for (auto& part : _currentPartsOfBody) {
        // An offered part may already be gone; there is then nothing to unsubscribe or remove.
        if (part == nullptr) continue;
        part->OnPartOfBodySelected.Remove(this, &CharacterCreator::SelectPartOfBody);
        pf::Destroy(&part->gameObject());
    }
    _currentPartsOfBody.clear();
}

void CharacterCreator::ShowSpawnParticles() {
    if (_spawnParticle != nullptr) _spawnParticle->Play();
    for (Laser* laser : CurrentScene().FindAll<Laser>()) laser->ShowEffect();
}

// ---- Laser ----------------------------------------------------------------------------------

void Laser::ShowEffect() { StartRoutine(ShowScalingEffect()); }

// The laser narrows from 1.5 to 0.85 in 0.33 s, plays its particles at the narrowest point and
// widens again in the same time. Halfway through either phase, at 0.165 s, the scale is 1.175.
Routine Laser::ShowScalingEffect() {
    const float duration = 0.33f;
    const Vec3 small(0.85f), large(1.5f);
    float elapsed = 0;
    while (elapsed < duration) {
        transform().SetLocalScale(Lerp(large, small, Clamp01(elapsed / duration)));
        elapsed += Time::deltaTime();
        co_await NextFrame();
    }
    if (_spawnPartOfBodyParticles != nullptr) _spawnPartOfBodyParticles->Play();
    elapsed = 0;
    while (elapsed < duration) {
        transform().SetLocalScale(Lerp(small, large, Clamp01(elapsed / duration)));
        elapsed += Time::deltaTime();
        co_await NextFrame();
    }
}

// ---- SceneLoadEventCatcher ------------------------------------------------------------------

void SceneLoadEventCatcher::Describe(Fields& f) {
    f.Required("_characterCreator", _characterCreator);
    f.Required("_characterCreatorUISetter", _characterCreatorUISetter);
    f.Required("_playerProgress", _playerProgress);
    f.Required("_settingsInfo", _settingsInfo);
    f.Required("_creativeSetter", _creativeSetter);
}

void SceneLoadEventCatcher::Awake() { SceneManager::sceneLoaded().Add(this, &SceneLoadEventCatcher::OnSceneLoaded); }

void SceneLoadEventCatcher::OnSceneLoaded(std::string /*scene*/) {
    // Unsubscribing first makes this a one-time start: a later scene load does not run it again.
    SceneManager::sceneLoaded().Remove(this, &SceneLoadEventCatcher::OnSceneLoaded);
    _settingsInfo->Init();
    // Progress must be loaded before StartSpawn, which asks it which heroes and buffs are
    // available and how many legs and arms to give.
    _playerProgress->Load();
    _creativeSetter->SetSettings();
    _characterCreator->StartSpawn();
    _characterCreatorUISetter->SetUI();
}

}  // namespace pf
