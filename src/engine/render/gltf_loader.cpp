// glTF 2.0 models through tinygltf (the implementation comes from the shared library): meshes with
// positions, normals, vertex colours (COLOR_0), uvs (TEXCOORD_0), base-colour factors and
// textures, and the node hierarchy as scene objects. Not supported: skins, morph targets,
// animations, cameras, lights, non-triangle primitives (skipped with a warning).
#include <tiny_gltf.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <map>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/render/gpu_trash.h"
#include "engine/serialize.h"

namespace pf {

namespace {

// Element i of one of the model's lists; a bad index names the file and the list.
template <class T>
const T& Checked(const std::vector<T>& list, int i, const std::string& file, const char* what) {
    // An empty list refuses any index. Negative indices throw here too, so a caller whose link is
    // optional, such as a primitive without a material, has to test for that before it calls.
    if (i < 0 || size_t(i) >= list.size())
        throw AssetError(file + ": " + what + " " + std::to_string(i) + " does not exist (the file has " +
                         std::to_string(list.size()) + ")");
    // The reference points into the model's own list, so it is good only while the model lives and
    // that list is not resized.
    return list[size_t(i)];
}

// Reads accessor element i as up to 4 floats (normalised integers scaled to 0..1).
struct AccessorReader {
    // Both references point into the caller's model, so a reader must not outlive it.
    const tinygltf::Model& m;
    const tinygltf::Accessor& a;
    // Start of element 0 inside the model's buffer; the memory belongs to the model.
    const uint8_t* base = nullptr;
    // Bytes from the start of one element to the start of the next; larger than the element itself
    // when attributes are interleaved.
    size_t stride = 0;
    int comps = 0;

    // Follows the accessor to its buffer view and on to the buffer, then proves that the last
    // element ends inside the view. Get and Index rely on this: they check nothing themselves and
    // need i below count().
    AccessorReader(const tinygltf::Model& model, int index, const std::string& file)
        : m(model), a(Checked(model.accessors, index, file, "accessor")) {
        std::string what = file + ": accessor " + std::to_string(index);
        if (a.bufferView < 0) throw AssetError(what + " has no buffer view");
        const auto& bv = Checked(m.bufferViews, a.bufferView, file, "buffer view");
        const auto& buf = Checked(m.buffers, bv.buffer, file, "buffer");
        comps = tinygltf::GetNumComponentsInType(a.type);
        int csize = tinygltf::GetComponentSizeInBytes(a.componentType);
        if (comps <= 0 || csize <= 0) throw AssetError(what + " has a bad type");
        size_t element = size_t(comps) * size_t(csize);
        // A view stride of 0 means tightly packed, so the step is the element's own size: 12 bytes
        // for three floats.
        stride = bv.byteStride ? bv.byteStride : element;
        // Every sum and product checked: a huge count must not wrap round into a small size.
        size_t viewEnd = 0, start = 0, last = 0, need = 0;
        // The view must fit its buffer before the accessor is measured against the view. The chain
        // stops at the first failure, so later steps work with values that did not overflow.
        bool bad = __builtin_add_overflow(bv.byteOffset, bv.byteLength, &viewEnd) || viewEnd > buf.data.size() ||
                   __builtin_add_overflow(bv.byteOffset, a.byteOffset, &start);
        // The last element needs its own size, not a whole stride. With stride 32, 3 elements of
        // 12 bytes and start 0, last is 64 and need is 76, so a view of 76 bytes is enough
        // although 3 strides would be 96. The count must be above 0 here, or count - 1 would wrap
        // round.
        if (!bad && a.count > 0)
            bad = __builtin_mul_overflow(stride, a.count - 1, &last) || __builtin_add_overflow(start, last, &need) ||
                  __builtin_add_overflow(need, element, &need) || need > viewEnd;
        // With no elements nothing is read, but the start must still lie within the view so that
        // base stays a valid pointer.
        if (!bad && a.count == 0) bad = start > viewEnd;
        if (bad) throw AssetError(what + " runs past the end of its buffer");
        base = buf.data.data() + start;
    }
    size_t count() const { return a.count; }
    // Values are copied out with memcpy because the file's offsets need not be aligned for the
    // type.
    float Component(const uint8_t* p, int c) const {
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: { float f; std::memcpy(&f, p + 4 * c, 4); return f; }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[c] / 255.0f;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t v; std::memcpy(&v, p + 2 * c, 2); return v / 65535.0f;
            }
            // Signed types have one more negative value than positive: -128 / 127 is about -1.008,
            // so the result is held at -1. The 16-bit case below does the same for -32768.
            case TINYGLTF_COMPONENT_TYPE_BYTE: return std::max(int8_t(p[c]) / 127.0f, -1.0f);
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t v; std::memcpy(&v, p + 2 * c, 2); return std::max(v / 32767.0f, -1.0f);
            }
            default: return 0;
        }
    }
    // Components the accessor lacks keep the value from fill. With the default, a three-component
    // position comes back with w = 1; with a fill of all ones, an RGB colour comes back opaque.
    Vec4 Get(size_t i, Vec4 fill = Vec4(0, 0, 0, 1)) const {
        const uint8_t* p = base + stride * i;
        Vec4 out = fill;
        for (int c = 0; c < comps && c < 4; ++c) out[c] = Component(p, c);
        return out;
    }
    // Reads the raw integer without scaling, unlike Get, since vertex indices are whole numbers.
    uint32_t Index(size_t i) const {
        const uint8_t* p = base + stride * i;
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { uint16_t v; std::memcpy(&v, p, 2); return v; }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t v; std::memcpy(&v, p, 4); return v; }
            default: return 0;
        }
    }
};

Mat4 NodeMatrix(const tinygltf::Node& n) {
    // A full matrix takes precedence: translation, rotation and scale are not looked at when one
    // is given.
    if (n.matrix.size() == 16) {
        Mat4 m;
        // glTF stores matrices column by column and glm indexes the column first, so element 12 of
        // the list lands in m[3][0], the x of the translation.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m[c][r] = float(n.matrix[c * 4 + r]);
        return m;
    }
    // Built as translation * rotation * scale, so a point is scaled first, then turned, then
    // moved. Each part that is absent leaves the matrix as it was.
    Mat4 m(1);
    if (n.translation.size() == 3) m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF writes a quaternion as x, y, z, w while this constructor takes w first, hence index 3
    // in front. It is normalised because mat4_cast yields a pure rotation only for unit length.
    if (n.rotation.size() == 4)
        m = m * glm::mat4_cast(glm::normalize(Quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]),
                                                   float(n.rotation[2]))));
    if (n.scale.size() == 3) m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// What ReadFile hands on: the parsed model together with the path used in messages. AppendMesh
// takes it as const and still notes left-out primitives, which is why that list is mutable.
struct Loaded {
    tinygltf::Model model;
    std::string file;
    // Primitives that are not triangle lists, left out ("mesh 'x' primitive 0 has mode 0"); said
    // once per file, in its error line when nothing else is left.
    mutable std::vector<std::string> skipped;
};

// The game's .gltf files carry their buffers inline as base64 text, which the library decodes
// a character at a time. Here those buffers are decoded in one pass and the library is handed a
// text with a name in place of each one, which it then reads through the callbacks below. Only
// plain, well-formed base64 buffers are taken out; anything else stays in the text for the
// library, and a file that does not load this way is read again as it is, so that a broken file
// gets the library's own message.
// NOTE: the library never opens a file itself: the files a model names (buffers, images) are
// read through the game's asset reader, which refuses what is not a regular file inside the
// asset folders, and the first such refusal is the model's error line.
struct ModelFiles {
    // Followed by the buffer's index in data. TakeOutBuffers writes such names and Find reads them
    // back, so both depend on this exact spelling.
    static constexpr const char* kName = "partforge-inline-buffer:";
    // Decoded buffers in the order they were found in the text; the position is the number in the
    // name.
    std::vector<std::vector<unsigned char>> data;
    // The first message from the asset reader, kept apart from the library's error text so that
    // ReadFile can report it by itself.
    std::string refusal;

    // The buffer a path names (the library puts the file's folder before the name), or null.
    const std::vector<unsigned char>* Find(const std::string& path) const {
        // The name must be the whole last part of the path: at the very start, or right after a
        // slash. Something like "xpartforge-inline-buffer:0" is left to be looked up as a file.
        size_t at = path.rfind(kName);
        if (at == std::string::npos || (at > 0 && path[at - 1] != '/')) return nullptr;
        size_t i = 0;
        const char* d = path.c_str() + at + std::strlen(kName);
        if (!*d) return nullptr;
        for (; *d; ++d) {
            // Once the number has passed the size of the list no further digit can make it valid,
            // so stopping here also keeps i from overflowing. With 3 buffers, "12" reaches 12 and
            // fails the final test, while "123" stops at its third digit.
            if (*d < '0' || *d > '9' || i > data.size()) return nullptr;
            i = i * 10 + size_t(*d - '0');
        }
        return i < data.size() ? &data[i] : nullptr;
    }
    tinygltf::FsCallbacks Callbacks() {
        tinygltf::FsCallbacks fs{};
        // Whether a name is there at all (a folder or a FIFO too: reading it says what is wrong).
        fs.FileExists = [](const std::string& path, void* user) {
            struct stat st {};
            return static_cast<ModelFiles*>(user)->Find(path) || ::stat(path.c_str(), &st) == 0;
        };
        // The path is handed back unchanged, so characters such as '~' or '$' in a model's file
        // names stay ordinary characters.
        fs.ExpandFilePath = [](const std::string& path, void*) { return path; };  // no shell expansion
        fs.ReadWholeFile = [](std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
            auto* self = static_cast<ModelFiles*>(user);
            if (const auto* b = self->Find(path)) {
                *out = *b;
                return true;
            }
            // A refusal is turned into a false result here, so the exception does not travel
            // through the library's own code.
            try {
                std::string bytes = ReadAssetFile(path, path);
                out->assign(bytes.begin(), bytes.end());
                return true;
            } catch (const AssetError& e) {
                if (self->refusal.empty()) self->refusal = e.what();
                if (err) *err += e.what();
                return false;
            }
        };
        fs.WriteWholeFile = [](std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
            if (err) *err += "models are never written";
            return false;
        };
        // The callbacks get this object back as a plain pointer, so it must stay at the same
        // address and outlive the loader that uses them.
        fs.user_data = this;
        return fs;
    }
};

// The 6-bit value of one base64 character, or -1 for anything outside the alphabet, '=' and white
// space included.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with optional '=' padding at the end only; false for anything else.
bool DecodeBase64(const char* p, size_t n, std::vector<unsigned char>& out) {
    while (n > 0 && p[n - 1] == '=') --n;
    // One character left over after groups of four carries only 6 bits, too few for a byte. Two
    // left over give one byte and three give two.
    if (n % 4 == 1) return false;
    out.clear();
    // Room for the longest result: 7 characters need 1 * 3 + 2 = 5 bytes, which is exactly what
    // they decode to.
    out.reserve(n / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < n; ++i) {
        int v = Base64Value(static_cast<unsigned char>(p[i]));
        if (v < 0) return false;
        // Old bits run off the top of acc without harm, because at most 12 low bits are still
        // waiting to be written at any moment.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        // For "TWFu" the values are 19, 22, 5 and 46. After the second there are 12 bits, so the
        // top 8 (77, 'M') go out and 4 stay; the third makes 10 and the fourth 8, giving 'a' and
        // 'n'.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(acc >> bits));
        }
    }
    return true;
}

// The text with each inline buffer ("data:application/...;base64,...") replaced by a name.
std::string TakeOutBuffers(const std::string& text, ModelFiles& buffers) {
    static const char* const kPrefixes[] = {"\"data:application/octet-stream;base64,", "\"data:application/gltf-buffer;base64,"};
    std::string out;
    // Everything in text before this offset is already in out or has been replaced by a name.
    size_t copied = 0;
    for (size_t at = text.find("\"data:"); at != std::string::npos; at = text.find("\"data:", at + 1)) {
        size_t start = 0;
        for (const char* prefix : kPrefixes)
            if (text.compare(at, std::strlen(prefix), prefix) == 0) start = at + std::strlen(prefix);
        // start stays 0 when neither prefix matched. A quote after a backslash belongs to the
        // inside of a longer string, so it does not open one.
        if (!start || (at > 0 && text[at - 1] == '\\')) continue;  // not the start of a string
        size_t end = text.find('"', start);
        // Without a closing quote the string never ends, and no later match could be complete
        // either.
        if (end == std::string::npos) break;
        std::vector<unsigned char> bytes;
        // When this fails nothing has been copied yet, so the buffer stays in the text and goes
        // out with the next piece.
        if (!DecodeBase64(text.data() + start, end - start, bytes)) continue;  // escapes, stray characters
        out.append(text, copied, at - copied);
        out += '"';
        out += ModelFiles::kName;
        // The size before the push below is the index this buffer is about to get, so the first is
        // named 0.
        out += std::to_string(buffers.data.size());
        out += '"';
        buffers.data.push_back(std::move(bytes));
        // Continues after the closing quote, as the name was written with quotes of its own. The
        // search resumes from there too, which skips the whole base64 text.
        copied = end + 1;
        at = end;
    }
    if (buffers.data.empty()) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

// The library's messages as one line.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Reads and parses a .gltf or .glb file, or throws an AssetError that starts with its path.
// Library warnings are logged only after success, so a failed load gives a single error.
Loaded ReadFile(const std::string& fullPath) {
    Loaded l;
    l.file = fullPath;
    const std::string bytes = ReadAssetFile(fullPath, fullPath);
    size_t slash = fullPath.find_last_of('/');
    // Buffers and images named by the model are looked up relative to this folder.
    const std::string baseDir = slash == std::string::npos ? "." : fullPath.substr(0, slash);
    bool glb = fullPath.size() > 4 && fullPath.compare(fullPath.size() - 4, 4, ".glb") == 0;
    // The library takes the length as an unsigned int, so a larger file would be cut short by the
    // casts below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) throw AssetError(fullPath + ": too large");
    std::string err, warn;
    // Declared before the loader, so it is still there when the loader is destroyed.
    ModelFiles files;
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(files.Callbacks());
    bool ok = false;
    if (glb) {
        ok = loader.LoadBinaryFromMemory(&l.model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()), baseDir);
    } else {
        std::string quick = TakeOutBuffers(bytes, files);
        // With no buffer taken out the text is unchanged, so it goes straight to the plain read
        // below instead of being parsed twice.
        if (!files.data.empty())
            ok = loader.LoadASCIIFromString(&l.model, &err, &warn, quick.c_str(), static_cast<unsigned int>(quick.size()),
                                            baseDir);
        if (!ok) {
            // The failed attempt may have left a half-filled model and messages that mention the
            // replacement names; both are dropped before the file's own text is read.
            l.model = tinygltf::Model();
            err.clear();
            warn.clear();
            files.data.clear();
            ok = loader.LoadASCIIFromString(&l.model, &err, &warn, bytes.c_str(), static_cast<unsigned int>(bytes.size()),
                                            baseDir);
        }
    }
    if (!ok) {
        // The asset reader's refusal comes before the library's text, since it tells why a named
        // file could not be used.
        if (!files.refusal.empty()) throw AssetError(fullPath + ": " + files.refusal);
        throw AssetError(fullPath + ": " + (err.empty() ? "not a readable glTF 2.0 file" : OneLine(err)));
    }
    if (!warn.empty()) Log::Warn(fullPath + ": " + OneLine(warn));
    return l;
}

// The material of one primitive; its base-colour texture is made once per glTF texture and kept in
// `textures` (keyed by the texture's index) for the other primitives of the same file.
std::unique_ptr<Material> MaterialOf(const Loaded& l, const tinygltf::Primitive& prim, Mesh& out,
                                     std::map<int, const Texture*>& textures) {
    const auto& m = l.model;
    auto mat = std::make_unique<Material>();
    if (prim.material >= 0) {
        const auto& gmat = Checked(m.materials, prim.material, l.file, "material");
        // Used only with exactly four numbers; otherwise the Material's own default colour stays.
        const auto& f = gmat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) mat->baseColor = Color(float(f[0]), float(f[1]), float(f[2]), float(f[3]));
        mat->transparent = gmat.alphaMode == "BLEND";
        mat->unlit = gmat.extensions.count("KHR_materials_unlit") > 0;
        int ti = gmat.pbrMetallicRoughness.baseColorTexture.index;
        if (ti >= 0) {
            auto it = textures.find(ti);
            // A texture that could not be made is remembered as null, so its warning comes once
            // and later primitives do not try again.
            if (it == textures.end()) {
                int src = Checked(m.textures, ti, l.file, "texture").source;
                const Texture* made = nullptr;
                if (src >= 0) {
                    const auto& img = Checked(m.images, src, l.file, "image");
                    // Only decoded images with 8 bits per channel can be copied byte for byte
                    // below.
                    if (img.width > 0 && img.height > 0 && img.bits == 8 && !img.image.empty()) {
                        // Starts at 255 so that a picture without an alpha channel comes out
                        // opaque.
                        std::vector<uint8_t> rgba(size_t(img.width) * img.height * 4, 255);
                        for (size_t p = 0; p < size_t(img.width) * img.height; ++p)
                            for (int c = 0; c < img.component && c < 4; ++c)
                                rgba[p * 4 + c] = img.image[p * img.component + c];
                        // A single-channel picture has filled red alone; copying it to green and
                        // blue makes it grey, so a value of 100 becomes 100, 100, 100, 255.
                        if (img.component < 3)
                            for (size_t p = 0; p < size_t(img.width) * img.height; ++p)
                                rgba[p * 4 + 1] = rgba[p * 4 + 2] = rgba[p * 4];
                        // The mesh that first needs a texture keeps it, and the map holds just a
                        // plain pointer. Meshes that share one map therefore depend on each
                        // other's lifetime.
                        out.fileTextures.push_back(Texture::FromPixels(img.width, img.height, rgba));
                        made = out.fileTextures.back().get();
                    } else {
                        Log::Warn(l.file + ": image " + std::to_string(src) + " could not be used as a texture");
                    }
                }
                it = textures.emplace(ti, made).first;
            }
            mat->texture = AssetRef<Texture>(it->second);
        }
    }
    return mat;
}

// Adds the triangles of glTF mesh `meshIndex`, carried by xf, to `out` (one submesh per primitive).
void AppendMesh(const Loaded& l, int meshIndex, const Mat4& xf, Mesh& out, std::map<int, const Texture*>& textures) {
    const auto& m = l.model;
    const auto& gm = Checked(m.meshes, meshIndex, l.file, "mesh");
    // Normals need the inverse transpose to stay at right angles to a surface that is scaled
    // unevenly. With x scaled by 2, a normal along (1, 1, 0) must turn to (0.5, 1, 0), not to (2,
    // 1, 0).
    glm::mat3 nxf = glm::transpose(glm::inverse(glm::mat3(xf)));
    // A negative determinant means the transform mirrors the mesh, which reverses the winding of
    // its triangles.
    bool mirrored = glm::determinant(glm::mat3(xf)) < 0;
    for (size_t pi = 0; pi < gm.primitives.size(); ++pi) {
        const auto& prim = gm.primitives[pi];
        // A mode of -1 counts as a triangle list as well.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
            l.skipped.push_back("mesh '" + gm.name + "' primitive " + std::to_string(pi) + " has mode " +
                                std::to_string(prim.mode) + ", not a triangle list");
            continue;
        }
        auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end())
            throw AssetError(l.file + ": mesh '" + gm.name + "' primitive " + std::to_string(pi) + " has no POSITION");
        AccessorReader pr(m, pos->second, l.file);
        // Indices in the file count from the primitive's own first vertex, so this offset is added
        // to them: with 24 vertices already in the mesh, index 3 becomes 27.
        uint32_t first = uint32_t(out.positions.size());
        size_t n = pr.count();
        for (size_t i = 0; i < n; ++i) {
            Vec3 p(pr.Get(i));
            // Checked before the transform, so the message speaks of the number as it stands in
            // the file.
            if (!InFileRange(p.x) || !InFileRange(p.y) || !InFileRange(p.z))
                throw AssetError(l.file + ": mesh '" + gm.name + "' primitive " + std::to_string(pi) + " vertex " +
                                 std::to_string(i) + ": its position is not a number within \u00b11000000");
            out.positions.push_back(Vec3(xf * Vec4(p, 1)));
        }
        auto attr = [&](const char* name) { auto it = prim.attributes.find(name); return it == prim.attributes.end() ? -1 : it->second; };
        int ni = attr("NORMAL"), ci = attr("COLOR_0"), ui = attr("TEXCOORD_0");
        bool needNormals = ni < 0;
        if (ni >= 0) {
            AccessorReader r(m, ni, l.file);
            for (size_t i = 0; i < n; ++i) out.normals.push_back(Normalized(nxf * Vec3(r.Get(i))));
        } else {
            // Zeros to add face normals to further down. Like the colours and uvs below, the list
            // is brought to the length of positions, because the lists share one vertex index.
            out.normals.resize(out.positions.size(), Vec3(0));
        }
        if (ci >= 0) {
            AccessorReader r(m, ci, l.file);
            for (size_t i = 0; i < n; ++i) out.colors.push_back(r.Get(i, Vec4(1)));
        } else {
            out.colors.resize(out.positions.size(), Vec4(1));
        }
        if (ui >= 0) {
            AccessorReader r(m, ui, l.file);
            for (size_t i = 0; i < n; ++i) out.uvs.push_back(Vec2(r.Get(i)));
        } else {
            out.uvs.resize(out.positions.size(), Vec2(0));
        }
        Mesh::SubMesh sm;
        sm.firstIndex = uint32_t(out.indices.size());
        if (prim.indices >= 0) {
            AccessorReader r(m, prim.indices, l.file);
            for (size_t i = 0; i < r.count(); ++i) {
                uint32_t k = r.Index(i);
                // Without this test a bad index would reach into another primitive's vertices or
                // past the end of the list.
                if (k >= n)
                    throw AssetError(l.file + ": mesh '" + gm.name + "' has index " + std::to_string(k) + " past its " +
                                     std::to_string(n) + " vertices");
                out.indices.push_back(first + k);
            }
        } else {
            for (size_t i = 0; i < n; ++i) out.indices.push_back(first + uint32_t(i));
        }
        sm.indexCount = uint32_t(out.indices.size()) - sm.firstIndex;
        // Drops an incomplete last triangle from the count: 7 indices draw as 6. The spare index
        // stays in the list, and the next primitive starts after it.
        sm.indexCount -= sm.indexCount % 3;
        // Swapping two corners, (0, 1, 2) to (0, 2, 1), turns the faces outward again. It must
        // come before the normals are worked out, as their direction follows the winding.
        if (mirrored)
            for (uint32_t t = sm.firstIndex; t + 2 < sm.firstIndex + sm.indexCount; t += 3)
                std::swap(out.indices[t + 1], out.indices[t + 2]);
        if (needNormals) {
            for (uint32_t t = sm.firstIndex; t + 2 < sm.firstIndex + sm.indexCount; t += 3) {
                uint32_t a = out.indices[t], b = out.indices[t + 1], c = out.indices[t + 2];
                // The cross product's length is twice the triangle's area, so larger triangles
                // weigh more in a shared vertex's normal. The positions already carry xf, so nxf
                // is not needed here.
                Vec3 fn = glm::cross(out.positions[b] - out.positions[a], out.positions[c] - out.positions[a]);
                out.normals[a] += fn; out.normals[b] += fn; out.normals[c] += fn;
            }
            for (uint32_t v = first; v < out.positions.size(); ++v) out.normals[v] = Normalized(out.normals[v]);
        }
        out.submeshes.push_back(sm);

        // One material per submesh, in the same order, since both lists are looked up with the
        // same index.
        out.fileMaterials.push_back(MaterialOf(l, prim, out, textures));
    }
}

// The nodes to start from: those of the default scene, else of the first scene, else the nodes
// that are no other node's child. If nodes 0 and 2 are children of node 1, the last case gives
// just node 1.
std::vector<int> RootNodes(const tinygltf::Model& m, const std::string& file) {
    if (m.defaultScene >= 0 || !m.scenes.empty())
        return Checked(m.scenes, m.defaultScene >= 0 ? m.defaultScene : 0, file, "scene").nodes;
    std::vector<bool> child(m.nodes.size(), false);
    for (auto& n : m.nodes)
        for (int c : n.children)
            if (c >= 0 && c < int(child.size())) child[c] = true;
    std::vector<int> roots;
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (!child[i]) roots.push_back(int(i));
    return roots;
}

// The node tree of a file, walked once: each node may be reached only once (glTF nodes form
// strict trees), so a file whose nodes share children cannot branch into endless paths.
class NodeWalk {
public:
    // Keeps references to the model and the path, so both must outlive the walk. A walk serves one
    // pass, as the marks are not reset.
    NodeWalk(const tinygltf::Model& m, const std::string& file) : m_(m), file_(file), seen_(m.nodes.size(), false) {}
    const tinygltf::Node& Visit(int node, int depth) {
        const auto& n = Checked(m_.nodes, node, file_, "node");
        // This also ends a cycle, where a node is its own descendant, at the second arrival.
        if (seen_[size_t(node)])
            throw AssetError(file_ + ": node " + std::to_string(node) + " is reached twice in the node tree");
        // Roots are at depth 0, so depth 64 is still accepted and 65 is refused.
        if (depth > kMaxDepth) throw AssetError(file_ + ": the node tree is deeper than " + std::to_string(kMaxDepth));
        seen_[size_t(node)] = true;
        // Done before the caller gets the node, so NodeMatrix works on numbers already checked.
        CheckNumbers(n, node);
        return n;
    }

private:
    // A node's transform numbers are finite and within the game files' range.
    void CheckNumbers(const tinygltf::Node& n, int node) const {
        auto check = [&](const std::vector<double>& values, const char* what) {
            for (size_t i = 0; i < values.size(); ++i)
                if (!InFileRange(values[i]))
                    throw AssetError(file_ + ": node " + std::to_string(node) + " '" + what + "'[" + std::to_string(i) +
                                     "]: " + OutOfRangeText(values[i]));
        };
        check(n.translation, "translation");
        check(n.rotation, "rotation");
        check(n.scale, "scale");
        check(n.matrix, "matrix");
    }
    static constexpr int kMaxDepth = 64;
    const tinygltf::Model& m_;
    const std::string& file_;
    std::vector<bool> seen_;
};

// Says once what was left out of a model: in the error line when nothing is left, else in one
// warning.
void ReportSkipped(const Loaded& l, bool nothingLeft) {
    // Names the first primitive and counts the rest: with three skipped, the text ends in "(and 2
    // more)".
    std::string what;
    if (!l.skipped.empty())
        what = l.skipped.front() + (l.skipped.size() > 1 ? " (and " + std::to_string(l.skipped.size() - 1) + " more)" : "");
    if (nothingLeft) throw AssetError(l.file + ": no triangle meshes in the model" + (what.empty() ? "" : ": " + what));
    if (!what.empty()) Log::Warn(l.file + ": skipped " + what);
}

void Finish(Mesh& mesh, const Loaded& l) {
    // Throws for a mesh without vertices, so bounds are computed only when there is something to
    // enclose.
    ReportSkipped(l, mesh.positions.empty());
    mesh.RecalculateBounds();
}

}  // namespace

// ---- Mesh -----------------------------------------------------------------------------------

Mesh::~Mesh() {
    // The destructor makes no GL calls; it queues the names with the context generation they came
    // from. A name of 0 means there is nothing to free.
    if (gpu.vao) GpuTrash::VertexArray(gpu.vao, gpu.generation);
    if (gpu.vbo) GpuTrash::Buffer(gpu.vbo, gpu.generation);
    if (gpu.ibo) GpuTrash::Buffer(gpu.ibo, gpu.generation);
}

// To be called after positions are changed by hand. An empty mesh ends up with a default Bounds.
void Mesh::RecalculateBounds() {
    bounds = Bounds();
    for (auto& p : positions) bounds.Encapsulate(p);
    MarkChanged();
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // A mesh built in code may hold any index, so triangles that point past the vertices are
        // passed over instead of read.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        Vec3 fn = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += fn; normals[b] += fn; normals[c] += fn;
    }
    for (auto& n : normals) n = Normalized(n);
    MarkChanged();
}

Mesh::SubMesh Mesh::submesh(size_t i) const {
    // A mesh without submeshes is treated as one that spans the whole index list.
    if (submeshes.empty()) return {0, uint32_t(indices.size())};
    // An index past the end gives the last submesh: with 3 submeshes, 7 gives number 2.
    // fileMaterial holds its index the same way.
    return submeshes[std::min(i, submeshes.size() - 1)];
}

const Material* Mesh::fileMaterial(size_t i) const {
    if (fileMaterials.empty()) return nullptr;
    return fileMaterials[std::min(i, fileMaterials.size() - 1)].get();
}

std::unique_ptr<Mesh> Mesh::LoadGltf(const std::string& fullPath) {
    Loaded l = ReadFile(fullPath);
    auto mesh = std::make_unique<Mesh>();
    // Shared by the whole walk, so a texture used by several nodes is made once for the merged
    // mesh.
    std::map<int, const Texture*> textures;
    // Walk the node tree, merging every mesh in the file's root space.
    struct Item { int node; Mat4 xf; int depth; };
    std::vector<Item> stack;
    NodeWalk walk(l.model, fullPath);
    for (int r : RootNodes(l.model, fullPath)) stack.push_back({r, Mat4(1), 0});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        const auto& n = walk.Visit(it.node, it.depth);
        // The parent's transform goes on the left, so a vertex passes through its own node first
        // and then up to the root.
        Mat4 xf = it.xf * NodeMatrix(n);
        if (n.mesh >= 0) AppendMesh(l, n.mesh, xf, *mesh, textures);
        // Pushed in reverse, because the stack hands back the last one first; children are thus
        // visited in file order.
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.push_back({*c, xf, it.depth + 1});
    }
    // A file may hold meshes with no nodes to place them; these are added untransformed.
    if (l.model.nodes.empty())
        for (size_t i = 0; i < l.model.meshes.size(); ++i) AppendMesh(l, int(i), Mat4(1), *mesh, textures);
    Finish(*mesh, l);
    return mesh;
}

PF_REGISTER_LOADER(gltf, ".gltf", [](const std::string& full, const std::string&) -> std::unique_ptr<Asset> {
    return Mesh::LoadGltf(full);
});
PF_REGISTER_LOADER(glb, ".glb", [](const std::string& full, const std::string&) -> std::unique_ptr<Asset> {
    return Mesh::LoadGltf(full);
});

// ---- model files as scene-object trees --------------------------------------------------------

namespace {
// Holds the meshes of one file, which renderers point to without owning, so an entry must stay
// while objects made from it exist.
struct ModelCache {
    std::vector<std::unique_ptr<Mesh>> meshes;  // per node with a mesh (index = node), or null
};
// The booted engine's models, by full path; they end with it.
struct ModelStore : EngineState<ModelStore> {
    std::map<std::string, ModelCache> cache;
};
PF_ENGINE_STATE(ModelStore, 60);
std::map<std::string, ModelCache>& Models() { return ModelStore::Get("loaded models").cache; }
}  // namespace

// Builds one object per node under a new root. The file is parsed on every call, because the tree
// is needed each time, but its meshes are built only on the first call for a path and shared after
// that.
GameObject* LoadModelAsObjects(const std::string& path, Transform* parent) {
    std::string full = AssetStore::Get().FullPath(path);
    if (!AssetStore::Get().Exists(path)) throw AssetError(path + ": model file not found");
    auto& cache = Models();
    auto found = cache.find(full);
    Loaded l = ReadFile(full);
    if (found == cache.end()) {
        ModelCache mc;
        // One slot per node, not per glTF mesh, so two nodes that use the same glTF mesh each get
        // their own Mesh.
        mc.meshes.resize(l.model.nodes.size());
        std::map<int, const Texture*> textures;
        for (size_t i = 0; i < l.model.nodes.size(); ++i) {
            if (l.model.nodes[i].mesh < 0) continue;
            auto mesh = std::make_unique<Mesh>();
            // Kept in the node's own space, unlike in LoadGltf, because the scene objects carry
            // the node transforms.
            AppendMesh(l, l.model.nodes[i].mesh, Mat4(1), *mesh, textures);
            // The slot stays null when nothing drawable is left; the node still becomes an object,
            // without a renderer.
            if (mesh->positions.empty()) continue;
            mesh->RecalculateBounds();
            mc.meshes[i] = std::move(mesh);
        }
        // Passing false lets a model without triangles load as a bare tree. On later calls this
        // block is skipped, so the warning is not repeated.
        ReportSkipped(l, false);
        // Stored only after each mesh has been built, so an exception above leaves no partial
        // entry behind.
        found = cache.emplace(full, std::move(mc)).first;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Cuts at the first dot, so "models/car.v2.glb" names the root "car". A path without a slash
    // works too, since npos + 1 is 0.
    if (auto dot = name.find('.'); dot != std::string::npos) name = name.substr(0, dot);
    GameObject* root = CreateGameObject(name, parent);
    struct Item { int node; Transform* parent; int depth; };
    std::vector<Item> stack;
    NodeWalk walk(l.model, path);
    auto roots = RootNodes(l.model, path);
    // Reversed for the same reason as the children below: objects are created in file order.
    for (auto r = roots.rbegin(); r != roots.rend(); ++r) stack.push_back({*r, &root->transform(), 0});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        const auto& n = walk.Visit(it.node, it.depth);
        GameObject* go = CreateGameObject(n.name.empty() ? "node" + std::to_string(it.node) : n.name, it.parent);
        Mat4 m = NodeMatrix(n);
        Vec3 t = Vec3(m[3]);
        // The length of each of the first three columns is the scale along that axis. A first
        // column of (2, 0, 0) gives x scale 2, and dividing by it leaves (1, 0, 0) for the
        // rotation.
        Vec3 s(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
        glm::mat3 r(Vec3(m[0]) / s.x, Vec3(m[1]) / s.y, Vec3(m[2]) / s.z);
        go->transform().SetLocalPosition(t);
        go->transform().SetLocalRotation(glm::quat_cast(r));
        go->transform().SetLocalScale(s);
        // The cached list is indexed by node number, which is why its slots match the nodes and
        // not the meshes of the file.
        if (const Mesh* mesh = found->second.meshes[it.node].get()) {
            auto* mr = go->AddComponent<MeshRenderer>();
            mr->SetMesh(mesh);
        }
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
            stack.push_back({*c, &go->transform(), it.depth + 1});
    }
    return root;
}

}  // namespace pf
