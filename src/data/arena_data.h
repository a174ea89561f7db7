// Material lists for an arena's floor and walls (designer data; the arena itself does not read it).
#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"  // NOTE: render.h uses EngineModule without including it
#include "engine/render.h"

namespace pf {

class ArenaData : public Asset {
    PF_TYPE(ArenaData)
public:
    void Describe(Fields& f) override;

private:
    std::vector<AssetRef<Material>> _arenaMaterials;
    std::vector<AssetRef<Material>> _wallsMaterials;
};

}  // namespace pf
