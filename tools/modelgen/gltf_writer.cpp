/*
 * Packs a mesh into one binary buffer and writes it with its JSON description as a single glTF
 * file. The buffer holds whole blocks in a fixed order: positions, normals, colours, texture
 * coordinates, then indices. Offsets noted between the blocks become the buffer views, and each
 * accessor refers to its view by position in that list, so block order, view order and accessor
 * numbers must change together. The mesh is checked while the buffer is built, before the output
 * file is opened, so a rejected mesh leaves an existing file untouched.
 */
#include "gltf_writer.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace mg {
namespace {

using nlohmann::json;

constexpr int kFloat = 5126;
constexpr int kUShort = 5123;
constexpr int kUInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Floats are rounded to a fixed grid so output does not depend on tiny rounding differences and
// the files compress well.
float tidy(float v) {
  // Five decimals are kept: 0.123456 scales to 12345.6, rounds to 12346 and comes back as 0.12346.
  const float r = std::round(v * 100000.0f) / 100000.0f;
  // An input of -0.000001 rounds to -0, which compares equal to 0 and so is replaced by plain 0;
  // otherwise its sign bit would reach the buffer.
  return r == 0.0f ? 0.0f : r;  // no negative zero
}

// Appends the raw bytes of the value in host byte order. glTF buffers are little-endian, so this
// relies on a little-endian host. The type of the argument sets the width, 2 bytes for a uint16_t
// and 4 for a float.
template <typename T>
void put(std::string& buf, const T& v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  buf.append(b, sizeof(T));
}

// Adds zero bytes up to the next multiple of four: 6 bytes become 8, while 8 stay 8.
void pad4(std::string& buf) {
  while (buf.size() % 4 != 0) buf.push_back('\0');
}

}  // namespace

std::string base64(const std::string& in) {
  static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three bytes gives four characters, so 4 input bytes reserve (4 + 2) / 3
  // * 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte such as 0xFF would otherwise extend
    // its sign over the neighbouring bits.
    const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += tbl[(n >> 18) & 63];
    out += tbl[(n >> 12) & 63];
    out += tbl[(n >> 6) & 63];
    out += tbl[n & 63];
  }
  // One byte left over: its 8 bits fill two characters, the second padded with zero bits, and "=="
  // completes the group of four.
  if (i + 1 == in.size()) {
    const uint32_t n = uint8_t(in[i]) << 16;
    out += tbl[(n >> 18) & 63];
    out += tbl[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += tbl[(n >> 18) & 63];
    out += tbl[(n >> 12) & 63];
    out += tbl[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

void writeGltf(const Mesh& mesh, const std::string& name, const std::string& path) {
  if (mesh.verts.empty() || mesh.idx.empty() || mesh.idx.size() % 3 != 0)
    throw std::runtime_error("model '" + name + "' has no triangles");
  const size_t vcount = mesh.verts.size();
  for (uint32_t i : mesh.idx)
    if (i >= vcount) throw std::runtime_error("model '" + name + "' has an index out of range");
  // 16-bit indices serve up to 65535 vertices, where the highest index is 65534. One vertex more
  // would need 65535, which glTF reserves as the primitive restart value.
  const bool wide = vcount > 65535;

  std::string buf;
  vec3 lo(1e30f), hi(-1e30f);
  const size_t posOff = buf.size();
  for (const Vertex& v : mesh.verts) {
    const vec3 p(tidy(v.p.x), tidy(v.p.y), tidy(v.p.z));
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      throw std::runtime_error("model '" + name + "' has a non-finite position");
    // Bounds come from the rounded position, so the accessor's min and max match the stored data
    // exactly.
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    put(buf, p.x), put(buf, p.y), put(buf, p.z);
  }
  const size_t nrmOff = buf.size();
  for (const Vertex& v : mesh.verts) put(buf, tidy(v.n.x)), put(buf, tidy(v.n.y)), put(buf, tidy(v.n.z));
  const size_t colOff = buf.size();
  for (const Vertex& v : mesh.verts)
    put(buf, tidy(v.c.r)), put(buf, tidy(v.c.g)), put(buf, tidy(v.c.b)), put(buf, tidy(v.c.a));
  const size_t uvOff = buf.size();
  for (const Vertex& v : mesh.verts) put(buf, tidy(v.uv.x)), put(buf, tidy(v.uv.y));
  const size_t vertEnd = buf.size();
  // Each vertex takes 12 + 12 + 16 + 8 = 48 bytes, so the indices start on a multiple of four and
  // are aligned at either width.
  const size_t idxOff = buf.size();
  for (uint32_t i : mesh.idx) {
    if (wide) put(buf, i);
    else put(buf, static_cast<uint16_t>(i));
  }
  // Measured before padding, so the index view covers only real indices: three 16-bit ones give 6
  // bytes, though the buffer grows by 8.
  const size_t idxLen = buf.size() - idxOff;
  pad4(buf);

  json j;
  j["asset"] = {{"version", "2.0"}, {"generator", "partforge modelgen"}};
  j["scene"] = 0;
  j["scenes"] = json::array({{{"nodes", {0}}}});
  j["nodes"] = json::array({{{"name", name}, {"mesh", 0}}});
  j["materials"] = json::array({{{"name", name + "_material"},
                                 {"pbrMetallicRoughness",
                                  {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}},
                                   {"metallicFactor", 0.0},
                                   {"roughnessFactor", 1.0}}}}});
  j["meshes"] = json::array({{{"name", name},
                              {"primitives",
                               json::array({{{"attributes",
                                              {{"POSITION", 0}, {"NORMAL", 1}, {"COLOR_0", 2}, {"TEXCOORD_0", 3}}},
                                             {"indices", 4},
                                             {"material", 0},
                                             {"mode", 4}}})}}});
  j["buffers"] = json::array(
      {{{"byteLength", buf.size()}, {"uri", "data:application/octet-stream;base64," + base64(buf)}}});
  auto view = [](size_t off, size_t len, int target) {
    return json{{"buffer", 0}, {"byteOffset", off}, {"byteLength", len}, {"target", target}};
  };
  j["bufferViews"] = json::array({view(posOff, nrmOff - posOff, kArrayBuffer),
                                  view(nrmOff, colOff - nrmOff, kArrayBuffer),
                                  view(colOff, uvOff - colOff, kArrayBuffer),
                                  view(uvOff, vertEnd - uvOff, kArrayBuffer),
                                  view(idxOff, idxLen, kElementArrayBuffer)});
  auto acc = [&](int v, int type, size_t count, const char* kind) {
    return json{{"bufferView", v}, {"componentType", type}, {"count", count}, {"type", kind}};
  };
  json pos = acc(0, kFloat, vcount, "VEC3");
  // glTF requires min and max on the POSITION accessor; the other accessors go without.
  pos["min"] = {lo.x, lo.y, lo.z};
  pos["max"] = {hi.x, hi.y, hi.z};
  j["accessors"] = json::array({pos, acc(1, kFloat, vcount, "VEC3"), acc(2, kFloat, vcount, "VEC4"),
                                acc(3, kFloat, vcount, "VEC2"),
                                acc(4, wide ? kUInt : kUShort, mesh.idx.size(), "SCALAR")});

  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot open '" + path + "' for writing");
  f << j.dump(1) << '\n';
  if (!f) throw std::runtime_error("failed writing '" + path + "'");
}

}  // namespace mg
