// Model catalogue: each entry builds one mesh written to <name>.gltf.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shapes.hpp"

namespace mg {

struct ModelDef {
  std::string name;
  std::function<Mesh()> build;
};

void addHeroModels(std::vector<ModelDef>& out);
void addBossModels(std::vector<ModelDef>& out);
void addPropModels(std::vector<ModelDef>& out);

// Shared body-part pieces (all heroes and bosses use the same pivots).
namespace part {
// Segment of a round limb from yTop down to yBottom.
void limb(Mesh& m, float yTop, float yBottom, float rTop, float rBottom, int sides, vec4 col);
// Flat disc facing +z (axis along z) at `centre`.
void discZ(Mesh& m, vec3 centre, float radius, float depth, int sides, vec4 col);
// Torso: abdomen y 0..0.5, chest 0.5..0.85, shoulder slope 0.85..0.95; front of the chest at z ~0.25.
void torso(Mesh& m, vec4 abdomen, vec4 chest, vec4 shoulders, float scale = 1.0f);
}  // namespace part

}  // namespace mg
