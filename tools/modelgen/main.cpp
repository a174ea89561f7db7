// modelgen OUTPUT_DIR — writes every game model as a self-contained glTF file into OUTPUT_DIR.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "gltf_writer.hpp"
#include "models.hpp"

namespace {

// The size test must come first, since the subtraction would wrap around for a name shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Parts of different heroes are swapped freely, so every part must keep its pivot and size.
void checkPivot(const std::string& name, mg::vec3 lo, mg::vec3 hi) {
  // Throws rather than returns, so the first broken rule ends the check and main stops before
  // writing this model.
  auto fail = [&](const char* what) {
    throw std::runtime_error("model '" + name + "' breaks the part layout: " + what);
  };
  auto near = [](float a, float b, float tol) { return std::abs(a - b) <= tol; };
  // The suffixes cannot be confused: a name ending in "_legs" does not end in "_leg". A name that
  // matches no branch passes unchecked.
  if (endsWith(name, "_legs")) {
    if (!near(lo.y, -0.15f, 0.02f) || !near(hi.y, 0.15f, 0.02f)) fail("hips must span y -0.15..0.15");
    if (!near(lo.x, -0.38f, 0.04f) || !near(hi.x, 0.38f, 0.04f)) fail("hips must span x -0.38..0.38");
  } else if (endsWith(name, "_leg")) {
    // With the 0.02 tolerance the lowest point may lie between -0.87 and -0.83.
    if (!near(hi.y, 0.0f, 0.02f) || !near(lo.y, -0.85f, 0.02f)) fail("a leg hangs from y 0 to -0.85");
  } else if (endsWith(name, "_arm")) {
    if (!near(hi.y, 0.0f, 0.02f) || !near(lo.y, -0.8f, 0.02f)) fail("an arm hangs from y 0 to -0.8");
  } else if (endsWith(name, "_body")) {
    if (hi.y < 0.9f || hi.y > 1.4f) fail("a body reaches up to y 0.95 (bosses a little higher)");
    if (lo.y < -0.6f) fail("a body starts at y 0 (only a cape may hang below)");
    // Sets a minimum depth only: the mesh must reach at least z -0.2 at the back and 0.2 at the
    // front.
    if (lo.z > -0.2f || hi.z < 0.2f) fail("a body is about 0.5 deep");
  } else if (endsWith(name, "_head")) {
    if (!near(lo.y, 0.0f, 0.01f)) fail("a head starts at y 0");
    if (hi.y < 0.6f || hi.y > 1.0f) fail("a head reaches up to y ~0.65");
  } else if (name == "test_cube") {
    // Compared without tolerance, which works because 0.5 has an exact float value.
    if (lo != mg::vec3(-0.5f) || hi != mg::vec3(0.5f)) fail("the test cube is the unit cube");
  } else if (name == "floor_tile") {
    if (hi.y != 0.0f || !near(lo.y, -0.2f, 1e-4f)) fail("the floor tile's top is at y 0");
  }
}

}  // namespace

// Returns 0 on success, 1 when an exception stops the run and 2 for a wrong argument count. Models
// are built, checked and written one at a time, so a failure leaves the files of earlier models in
// the output directory.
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
      // The name is also the file name, so a second model with the same name would overwrite the
      // first one's file.
      if (!seen.insert(d.name).second) throw std::runtime_error("model '" + d.name + "' is defined twice");
      const mg::Mesh mesh = d.build();
      // Must run before the write, so that a mesh with a misplaced pivot never replaces a file
      // from an earlier run.
      checkPivot(d.name, mesh.min(), mesh.max());
      const std::filesystem::path file = dir / (d.name + ".gltf");
      mg::writeGltf(mesh, d.name, file.string());
      const mg::vec3 lo = mesh.min(), hi = mesh.max();
      // The size is read from disk after writeGltf has returned and its stream is closed, so it
      // counts the complete file, JSON and base64 included. The cast gives printf the type that
      // %ju expects.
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
