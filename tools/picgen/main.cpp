// picgen OUTPUT_DIR — paints every icon and UI picture as an RGBA PNG into OUTPUT_DIR.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <stb_image_write.h>

#include "icons.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picgen OUTPUT_DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Fixed filter choice keeps the bytes identical from run to run.
    stbi_write_force_png_filter = 0;
    std::set<std::string> seen;
    const auto defs = pg::allPictures();
    for (const pg::PictureDef& d : defs) {
      if (!seen.insert(d.name).second) throw std::runtime_error("picture '" + d.name + "' is defined twice");
      const pg::Canvas c = d.paint();
      const std::filesystem::path file = dir / (d.name + ".png");
      c.save(file.string());
      std::printf("%-20s %4dx%-4d %7ju bytes\n", (d.name + ".png").c_str(), c.w(), c.h(),
                  static_cast<uintmax_t>(std::filesystem::file_size(file)));
    }
    std::printf("%zu pictures written to %s\n", defs.size(), dir.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
