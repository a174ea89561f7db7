// The records of "PlayerProgress.txt": the four counters and the two availability lists.
#pragma once
#include <string>
#include <vector>

#include "engine/fields.h"

namespace pf {

struct CharacterAvailabiltyData {
    std::string CharacterName;
    bool IsAvailability = false;
    CharacterAvailabiltyData() = default;
    explicit CharacterAvailabiltyData(std::string characterName) : CharacterName(std::move(characterName)) {}
    void Describe(Fields& f) {
        f("CharacterName", CharacterName);
        f("IsAvailability", IsAvailability);
    }
};

struct BuffsAvailabiltyData {
    std::string BuffName;
    bool IsAvailability = false;
    BuffsAvailabiltyData() = default;
    explicit BuffsAvailabiltyData(std::string buffName) : BuffName(std::move(buffName)) {}
    void Describe(Fields& f) {
        f("BuffName", BuffName);
        f("IsAvailability", IsAvailability);
    }
};

struct PlayerProgressData {
    int PlayerMoney = 100;
    int LevelNumber = 1;  // the level played next
    int NumberArms = 1;   // including the first
    int NumberLegs = 1;
    std::vector<CharacterAvailabiltyData> Characters;  // one per hero asset
    std::vector<BuffsAvailabiltyData> Buffs;           // one per resistance asset, buffs and resistances alike
    void Describe(Fields& f) {
        f("PlayerMoney", PlayerMoney);
        f("LevelNumber", LevelNumber);
        f("NumberArms", NumberArms);
        f("NumberLegs", NumberLegs);
        f("Characters", Characters);
        f("Buffs", Buffs);
    }
};

// A record that nothing in the game uses; it is not part of the progress file.
struct PartOfBodyAvailabilityData {
    std::string PartOfBodyName;
    bool _isAvailable = false;
    void Describe(Fields& f) {
        f("PartOfBodyName", PartOfBodyName);
        f("_isAvailable", _isAvailable);
    }
};

}  // namespace pf
