/*
 * Builds the mesh and sprite programs, from stored driver binaries when they fit and from source
 * otherwise. Build reads the cache file on its first run, then asks Program for each slot, which
 * tries the cached binary and falls back to Link. What each slot ends up with is gathered in
 * programs_, and a fresh link marks the cache dirty for WriteCache to save later. These calls need
 * the context current and its entry points loaded.
 */
#include "engine/render/gl_programs.h"

#include <algorithm>

#include "engine/files.h"
#include "engine/log.h"

namespace pf {

namespace {

// ---- shaders ------------------------------------------------------------------------------------

const char* const kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uMVP;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;

void main() {
    gl_Position = uMVP * vec4(aPos, 1.0);
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vUV = aUV;

}
)";

// uLightDir points the way the light travels, hence the minus sign. The normal is normalized again
// because interpolation between vertices shortens it. Lighting scales only rgb, so alpha stays as
// the colours and texture give it.
const char* const kMeshFS = R"(
precision mediump float;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform vec4 uColor;
uniform float uUnlit;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 oColor;
void main() {
    vec4 c = vColor * uColor * texture(uTex, vUV);
    if (uUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        float d = max(dot(n, -uLightDir), 0.0);
        c.rgb *= uAmbient + uLightColor * d;
    }
    oColor = c;
}
)";

// Sprites: UI, particles and shadow blobs (position, uv, colour x texture).
const char* const kSpriteVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uMVP;
out vec2 vUV;
out vec4 vColor;
void main() {
    gl_Position = uMVP * vec4(aPos, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

// The coordinates ask for highp because mediump may resolve only about a thousandth, too coarse to
// pick texels in a large picture.
const char* const kSpriteFS = R"(
precision mediump float;
in highp vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUV); }
)";

}  // namespace

std::string GlPrograms::Build(const std::string& header) {
    // Stored before ReadCache, which hashes it into the key, and before Compile, which puts it in
    // front of each shader.
    header_ = header;
    std::string err;
    ReadCache();
    // The slot is the program's place in the cache file: mesh 0, sprite 1. Swapping the two
    // numbers alone would leave the key unchanged, and an old file would then load each program as
    // the other.
    mesh = Program(0, kMeshVS, kMeshFS, err);
    if (!mesh) return err;
    sprite = Program(1, kSpriteVS, kSpriteFS, err);
    if (!sprite) return err;
    // A lost context builds its programs again from these.
    if (cached_.empty() && programs_.size() == 2 && !programs_[0].binary.empty() && !programs_[1].binary.empty())
        cached_ = programs_;
    return {};
}

GLuint GlPrograms::Compile(GLenum kind, const char* body, std::string& err) {
    GLuint s = glCreateShader(kind);
    // GL joins the two strings, so the #version line in the header comes first, as GLSL requires;
    // the bodies carry none.
    const char* src[2] = {header_.c_str(), body};
    glShaderSource(s, 2, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        err = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint GlPrograms::Link(const char* vs, const char* fs, std::string& err) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) { glDeleteShader(v); return 0; }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // The hint takes effect at link time, so it has to come before glLinkProgram. binaries_ also
    // guarantees that the pointer is not null.
    if (binaries_) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them and frees them together with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        err = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Reads the cache once per backend; a file for another driver or other shaders, or a damaged
// one, is not used (and is written anew after the first frame).
void GlPrograms::ReadCache() {
    if (cacheRead_) return;
    // Set before the early returns below, so a missing or refused file is not tried again after a
    // lost context.
    cacheRead_ = true;
    GLint formats = 0;
    // A driver may have the functions and yet offer no format, so both are checked. The count
    // stays 0 when the query is skipped or unknown, and an unknown query's error is cleared next.
    if (glProgramBinary && glGetProgramBinary && glProgramParameteri) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    ClearGlErrors();
    binaries_ = formats > 0;
    if (!binaries_ || cachePath_.empty()) return;
    auto str = [](GLenum name) {
        const char* v = reinterpret_cast<const char*>(glGetString(name));
        return std::string(v ? v : "?");
    };
    // The header is hashed too, so a file made with "#version 300 es" does not match a "#version
    // 330 core" build.
    cacheKey_ = GlProgramCache::Key(str(GL_VENDOR), str(GL_RENDERER), str(GL_VERSION),
                                    {header_.c_str(), kMeshVS, kMeshFS, kSpriteVS, kSpriteFS});
    Files::ReadResult r = Files::ReadRegular(cachePath_, GlProgramCache::kMaxFileBytes);
    if (r.status == Files::ReadStatus::Missing) {
        cacheState_ = "compiled (no cache yet)";
        return;
    }
    // An empty `why` means the file is usable. The keys are compared only once decoding has
    // succeeded, so a decoding reason is not overwritten.
    std::string why = r.ok() ? "" : r.error;
    GlProgramCache::Contents c;
    if (r.ok() && GlProgramCache::Decode(r.text, c, &why) && c.key != cacheKey_)
        why = "written for another driver or other shaders";
    if (!why.empty()) {
        cacheState_ = "compiled (cache " + why + ")";
        return;
    }
    cached_ = std::move(c.programs);
}

// Program `slot` from the cache when the driver takes its binary, else compiled and linked.
GLuint GlPrograms::Program(size_t slot, const char* vs, const char* fs, std::string& err) {
    if (slot < cached_.size()) {
        const GlProgramCache::Program& c = cached_[slot];
        GLuint p = glCreateProgram();
        glProgramBinary(p, c.format, c.binary.data(), GLsizei(c.binary.size()));
        // glProgramBinary returns nothing; a refusal shows as a failed link status, perhaps with a
        // GL error that is cleared below.
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        ClearGlErrors();
        if (ok) {
            // Only an empty state is filled in, so an earlier reason for compiling stays visible.
            if (cacheState_.empty()) cacheState_ = "from the cache";
            programs_.resize(std::max(programs_.size(), slot + 1));
            // Kept even though it came from the file: if slot 0 loads and slot 1 is refused, the
            // rewritten file needs both.
            programs_[slot] = c;
            return p;
        }
        glDeleteProgram(p);
        cacheState_ = "compiled (the driver refused a cached program)";
        // Drops the remaining binaries too, so later slots compile directly. The reference `c` is
        // invalid from here on.
        cached_.clear();
    }
    GLuint p = Link(vs, fs, err);
    if (p && binaries_ && !cachePath_.empty()) {
        GlProgramCache::Program got;
        GLint len = 0;
        glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &len);
        got.binary.resize(size_t(std::max(len, 0)));
        GLenum format = 0;
        GLsizei written = 0;
        // The buffer is sized by the reported length, then trimmed to what was written. With a
        // length of 0 the binary stays empty, and WriteCache then writes no file.
        if (len > 0) glGetProgramBinary(p, len, &written, &format, got.binary.data());
        got.binary.resize(size_t(std::max(written, 0)));
        got.format = format;
        ClearGlErrors();
        programs_.resize(std::max(programs_.size(), slot + 1));
        programs_[slot] = std::move(got);
        cacheDirty_ = true;
    }
    return p;
}

// After the first frame is shown (never before it): the programs compiled this run, for the
// next start. Every program must have a binary, or nothing is written.
void GlPrograms::WriteCache() {
    if (!cacheDirty_) return;
    // Cleared before the attempt, so a failed write is not repeated on every later frame.
    cacheDirty_ = false;
    GlProgramCache::Contents c{cacheKey_, programs_};
    for (const GlProgramCache::Program& p : c.programs)
        if (p.binary.empty()) return;
    std::string err;
    if (!Files::WriteTextAtomic(cachePath_, GlProgramCache::Encode(c), &err))
        Log::Info("GL program cache not kept: " + err);
}

}  // namespace pf
