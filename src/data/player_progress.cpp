#include "data/player_progress.h"

#include <algorithm>
#include <optional>

#include "data/character_data.h"
#include "data/resistance_data.h"
#include "engine/saturate.h"
#include "engine/serialize.h"

namespace pf {
namespace {

const char* const kStartingHeroes[] = {"CaptainAmerika", "IronMan", "Superman"};

// A hero or buff that becomes available once the level number is above `above`.
struct Unlock {
    const char* name;
    int above;
};
const Unlock kHeroUnlocks[] = {{"Spider", 5}, {"Batman", 10}};
const Unlock kBuffUnlocks[] = {
    {"IceProtection", 1}, {"FireProtection", 3}, {"Damage", 4},
    {"PoisonProtection", 6}, {"Health", 9}, {"Speed", 11},
};

}  // namespace

void PlayerProgress::CheckRuleData() {
    auto require = [](const char* folder, const std::vector<std::string>& have, const char* kind, const char* name,
                      const std::string& when) {
        if (std::find(have.begin(), have.end(), name) == have.end())
            throw AssetError(std::string(folder) + ": no data file for the " + kind + " '" + name + "', which " + when);
    };
    std::vector<std::string> heroes, buffs;
    for (const CharacterData* c : Assets::LoadAll<CharacterData>(CharactersFolder)) heroes.push_back(c->CharacterName());
    for (const ResistanceData* r : Assets::LoadAll<ResistanceData>(ResistancesFolder)) buffs.push_back(r->ResistanceName());
    for (const char* hero : kStartingHeroes) require(CharactersFolder, heroes, "hero", hero, "the player has from the start");
    for (const Unlock& u : kHeroUnlocks)
        require(CharactersFolder, heroes, "hero", u.name, "comes after level " + std::to_string(u.above));
    for (const Unlock& u : kBuffUnlocks)
        require(ResistancesFolder, buffs, "buff", u.name, "comes after level " + std::to_string(u.above));
}

void PlayerProgress::LoadResistances() {
    for (const ResistanceData* r : Assets::LoadAll<ResistanceData>(ResistancesFolder))
        _playerProgressData.Buffs.emplace_back(r->ResistanceName());
}

void PlayerProgress::LoadCharacters() {
    for (const CharacterData* c : Assets::LoadAll<CharacterData>(CharactersFolder))
        _playerProgressData.Characters.emplace_back(c->CharacterName());
}

void PlayerProgress::Load() {
    _saveSystem = SaveSystem();
    _playerProgressData = pf::PlayerProgressData();
    LoadResistances();
    LoadCharacters();
    for (const char* hero : kStartingHeroes) MarkCharacterAvailable(hero);

    std::string text = _saveSystem.Load(PlayerProgressFile);
    if (!text.empty()) {
        std::optional<pf::PlayerProgressData> read;
        std::vector<FieldError> wrong;
        try {
            read = ReadRecord<pf::PlayerProgressData>(text, pf::PlayerProgressData(), &wrong);
            // NOTE: the file is kept as it was before the save below writes over its wrong values.
            if (!wrong.empty())
                _saveSystem.KeepAside(PlayerProgressFile, SaveSystem::WrongFields(wrong),
                                      "the other values are kept and these start again");
        } catch (const std::exception& e) {
            // NOTE: a broken file must not stop the scene: keep it for a look and go on with
            // the start data, which the save below writes as the new file.
            _saveSystem.SetAsideBroken(PlayerProgressFile, e.what());
        }
        if (read) {
            // Only the counters come from the file, copied as they are (no 0 -> 1 here), except
            // that a limb count is always one the hero can have: a price is never 0 or less.
            _playerProgressData.PlayerMoney = read->PlayerMoney;
            _playerProgressData.LevelNumber = read->LevelNumber;
            _playerProgressData.NumberArms = std::clamp(read->NumberArms, 1, MaxLimbs);
            _playerProgressData.NumberLegs = std::clamp(read->NumberLegs, 1, MaxLimbs);
            SetLevelProgress();
        }
    }
    Save();
}

// NOTE: nothing is saved on the way: the lists are rebuilt from scratch, and a save between two
// unlocks would write a file with fewer buffs than the player has (Load saves once at the end).
void PlayerProgress::SetLevelProgress() {
    const int level = _playerProgressData.LevelNumber;
    _playerProgressData.Characters.clear();
    LoadCharacters();
    for (const char* hero : kStartingHeroes) MarkCharacterAvailable(hero);
    for (const Unlock& u : kHeroUnlocks)
        if (level > u.above) MarkCharacterAvailable(u.name);

    _playerProgressData.Buffs.clear();
    LoadResistances();
    for (const Unlock& u : kBuffUnlocks)
        if (level > u.above) MarkBuffAvailable(u.name);
}

bool PlayerProgress::BuffAvailableAtLevel(const std::string& buffName, int levelNumber) {
    for (const Unlock& u : kBuffUnlocks)
        if (buffName == u.name) return levelNumber > u.above;
    return false;
}

void PlayerProgress::Save() { _saveSystem.Save(WriteRecord(_playerProgressData), PlayerProgressFile); }

void PlayerProgress::SetPlayerMoney(int value) {
    _playerProgressData.PlayerMoney = value;
    Save();
    OnChangedPlayerMoney.Raise();
}

void PlayerProgress::SetLevelNumber(int value) {
    _playerProgressData.LevelNumber = value == 0 ? 1 : value;
    Save();
}

bool PlayerProgress::GetCharacterAvailabilty(const std::string& characterName) const {
    for (const auto& c : _playerProgressData.Characters)
        if (c.CharacterName == characterName) return c.IsAvailability;
    return false;
}

void PlayerProgress::MarkCharacterAvailable(const std::string& characterName) {
    for (auto& c : _playerProgressData.Characters)
        if (c.CharacterName == characterName) {
            c.IsAvailability = true;
            break;
        }
}

void PlayerProgress::SetCharacterAvailable(const std::string& characterName, bool isSave) {
    MarkCharacterAvailable(characterName);
    if (isSave) Save();
}

bool PlayerProgress::GetBuffsAvailabilty(const std::string& buffName) const {
    for (const auto& b : _playerProgressData.Buffs)
        if (b.BuffName == buffName) return b.IsAvailability;
    return false;
}

void PlayerProgress::MarkBuffAvailable(const std::string& buffName) {
    for (auto& b : _playerProgressData.Buffs)
        if (b.BuffName == buffName) {
            b.IsAvailability = true;
            break;
        }
}

void PlayerProgress::SetBuffAvailable(const std::string& buffName) {
    MarkBuffAvailable(buffName);
    Save();
}

bool PlayerProgress::TryAddArm(int price) {
    if (PlayerMoney() < price) return false;
    _playerProgressData.NumberArms = SaturatingAdd(_playerProgressData.NumberArms, 1);
    SetPlayerMoney(SaturatingSub(PlayerMoney(), price));
    Save();
    OnAddArms.Raise();
    return true;
}

bool PlayerProgress::TryAddLeg(int price) {
    if (PlayerMoney() < price) return false;
    _playerProgressData.NumberLegs = SaturatingAdd(_playerProgressData.NumberLegs, 1);
    SetPlayerMoney(SaturatingSub(PlayerMoney(), price));
    Save();
    OnAddLegs.Raise();
    return true;
}

PF_REGISTER_COMPONENT(PlayerProgress);

}  // namespace pf
