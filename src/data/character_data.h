// A ready-made hero: its name (the key progress keeps it under) and its parts, legs, body, head.
#pragma once
#include <string>
#include <vector>

#include "data/part_of_body_data.h"
#include "engine/assets.h"

namespace pf {

class CharacterData : public Asset {
    PF_TYPE(CharacterData)
public:
    const std::string& CharacterName() const { return _characterName; }
    // In the order legs, body, head; the same shared instances every other reader sees.
    const std::vector<AssetRef<PartOfBodyData>>& PartsOfBody() const { return _partsOfBody; }

    void Describe(Fields& f) override;

private:
    std::string _characterName;
    std::vector<AssetRef<PartOfBodyData>> _partsOfBody;
};

// An availability record that nothing in the game uses (progress keeps CharacterAvailabiltyData).
struct CharacterDataAvailability {
    std::string CharacterName;
    bool IsAvailable = false;
    void Describe(Fields& f) {
        f("CharacterName", CharacterName);
        f("IsAvailable", IsAvailable);
    }
};

}  // namespace pf
