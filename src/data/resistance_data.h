// A resistance or a buff a part of body can carry: its name (the key progress keeps it under),
// the text of the new-buff panel, its icon and what it does in the arena.
#pragma once
#include <cstdint>
#include <string>

#include "engine/assets.h"
#include "engine/texture.h"

namespace pf {

class ResistanceData : public Asset {
    PF_TYPE(ResistanceData)
public:
    // Poison, Fire and Spikes are resistances (a bomb of that kind heals instead of hurting);
    // Damage, Health and Speed are buffs; None does nothing.
    enum class Type : int32_t { Poison = 0, Fire = 1, Spikes = 2, Damage = 3, Health = 4, Speed = 5, None = 6 };

    // The slot rule: anything above Spikes goes to the buff slot (None included), the rest to
    // the resistance slot.
    static bool IsBuff(Type t) { return static_cast<int32_t>(t) > static_cast<int32_t>(Type::Spikes); }

    const std::string& ResistanceName() const { return _resistanceName; }
    const std::string& ResistanceDescription() const { return _resistanceDescription; }
    const Texture* ResistanceSprite() const { return _resistanceSprite.get(); }
    Type ResistanceType() const { return _type; }
    bool IsBuff() const { return IsBuff(_type); }

    void Describe(Fields& f) override;

private:
    std::string _resistanceName;
    std::string _resistanceDescription;
    AssetRef<Texture> _resistanceSprite;
    Type _type = Type::None;
};

const char* ToString(ResistanceData::Type t);

}  // namespace pf
