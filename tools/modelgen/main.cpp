// modelgen OUTPUT_DIR — writes every game model as a self-contained glTF file into OUTPUT_DIR.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>

#include "gltf_writer.hpp"
#include "models.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelgen OUTPUT_DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::vector<mg::ModelDef> defs;
    mg::addHeroModels(defs);
    mg::addBossModels(defs);
    mg::addPropModels(defs);
    std::set<std::string> seen;
    for (const mg::ModelDef& d : defs) {
      if (!seen.insert(d.name).second) throw std::runtime_error("model '" + d.name + "' is defined twice");
      const mg::Mesh mesh = d.build();
      const std::filesystem::path file = dir / (d.name + ".gltf");
      mg::writeGltf(mesh, d.name, file.string());
      const mg::vec3 lo = mesh.min(), hi = mesh.max();
      std::printf("%-26s %5zu verts %5zu tris %6ju bytes  x[%6.3f %6.3f] y[%6.3f %6.3f] z[%6.3f %6.3f]\n",
                  (d.name + ".gltf").c_str(), mesh.verts.size(), mesh.idx.size() / 3,
                  static_cast<uintmax_t>(std::filesystem::file_size(file)), lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
    }
    std::printf("%zu models written to %s\n", defs.size(), dir.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modelgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
