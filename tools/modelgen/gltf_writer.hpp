// Writes one mesh as a self-contained glTF 2.0 file (buffer embedded as a base64 data URI).
#pragma once

#include <string>

#include "shapes.hpp"

namespace mg {

// Throws std::runtime_error naming the file when the mesh is empty or the file cannot be written.
void writeGltf(const Mesh& mesh, const std::string& name, const std::string& path);

// Exposed for checking the writer: standard base64 with '=' padding.
std::string base64(const std::string& bytes);

}  // namespace mg
