// What the game remembers about the player between runs: money, the level number, bought arms
// and legs, and which heroes and buffs are available. Every change is written to
// "PlayerProgress.txt" at once. Availability is derived from the level number at each load;
// only the four counters are taken from the file.
#pragma once
#include <string>

#include "data/player_progress_data.h"
#include "data/save_system.h"
#include "engine/event.h"
#include "engine/scene.h"

namespace pf {

using ChangedPlayerMoney = Event<>;
using AddNewArms = Event<>;
using AddNewLegs = Event<>;

class PlayerProgress : public Component {
    PF_TYPE(PlayerProgress)
public:
    static constexpr const char* PlayerProgressFile = "PlayerProgress.txt";
    static constexpr const char* CharactersFolder = "Specifications/Characters";
    static constexpr const char* ResistancesFolder = "Specifications/Resistance";
    // Arms and legs a hero can have (the upgrade screen's highest count, the models' slots).
    static constexpr int MaxLimbs = 4;

    // Builds the start data, takes the counters from the file when there is one (limb counts
    // brought into 1..MaxLimbs), applies the level rules, and writes the file.
    void Load();
    // Throws AssetError naming the folder and the hero or buff when one that the level rules
    // make available has no data file there (a game start checks it before anything loads).
    static void CheckRuleData();
    void Save();

    int PlayerMoney() const { return _playerProgressData.PlayerMoney; }
    // Stores, saves, then raises OnChangedPlayerMoney.
    void SetPlayerMoney(int value);
    int LevelNumber() const { return _playerProgressData.LevelNumber; }
    // Stores (0 becomes 1; everything else, negatives included, is kept) and saves. No event.
    void SetLevelNumber(int value);
    const pf::PlayerProgressData& PlayerProgressData() const { return _playerProgressData; }

    bool GetCharacterAvailabilty(const std::string& characterName) const;
    void SetCharacterAvailable(const std::string& characterName, bool isSave);
    bool GetBuffsAvailabilty(const std::string& buffName) const;
    // Whether the level rules make a buff available when progress loads at this level number.
    static bool BuffAvailableAtLevel(const std::string& buffName, int levelNumber);
    // Saves in every case, also when no entry carries the name.
    void SetBuffAvailable(const std::string& buffName);

    // Buy one arm or one leg; false (and nothing changes) when the money is short.
    bool TryAddArm(int price);
    bool TryAddLeg(int price);

    ChangedPlayerMoney OnChangedPlayerMoney;
    AddNewArms OnAddArms;
    AddNewLegs OnAddLegs;

private:
    void LoadResistances();
    void LoadCharacters();
    void SetLevelProgress();
    // Set the flag without saving.
    void MarkCharacterAvailable(const std::string& characterName);
    void MarkBuffAvailable(const std::string& buffName);

    pf::PlayerProgressData _playerProgressData;
    SaveSystem _saveSystem;
};

}  // namespace pf
