// Catalogue of pictures: each entry paints one PNG written as <name>.png.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "raster.hpp"

namespace pg {

struct PictureDef {
  std::string name;
  std::function<Canvas()> paint;
};

std::vector<PictureDef> allPictures();

}  // namespace pg
