// One selectable head, body or legs: the part template the creator and the models copy, how big
// it grows on a creator platform and how high it sits.
#pragma once
#include <cstdint>

#include "data/resistance_data.h"
#include "engine/assets.h"

namespace pf {

class PartOfBodyData : public Asset {
    PF_TYPE(PartOfBodyData)
public:
    // Also the order of the creator's choosing steps and of the parts on a hero model.
    enum class Type : int32_t { Legs = 0, Body = 1, Head = 2 };

    // Template whose root carries a Legs, Body or Head component.
    const AssetRef<Template>& PartOfBody() const { return _partOfBody; }
    float SizeFactor() const { return _sizeFactor; }
    // The part's local height under its platform or model.
    float OffestY() const { return _offsetY; }
    Type TypePartOfBody() const { return _typePartOfBody; }
    // Carried along for designers; the game takes offered resistances from the creator's lists.
    const pf::ResistanceData* ResistanceData() const { return _resistanceData.get(); }

    void Describe(Fields& f) override;

private:
    AssetRef<Template> _partOfBody;
    float _sizeFactor = 1;
    float _offsetY = 0;
    Type _typePartOfBody = Type::Legs;
    AssetRef<pf::ResistanceData> _resistanceData;
};

const char* ToString(PartOfBodyData::Type t);

}  // namespace pf
