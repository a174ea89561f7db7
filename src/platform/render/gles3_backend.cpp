// OpenGL ES 3.0 backend (GL 3.3 core as fallback, same shaders with another #version line) on an
// SDL2 window. Implements: lit and unlit meshes with vertex colours, material colours and
// textures; opaque then transparent passes; blob shadows; camera-facing particle quads; the UI
// list; read-back for screenshots; rebuilding every device object after a lost context.
// Not implemented: shadow maps, MSAA, mipmaps, several windows.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <future>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/backend.h"
#include "platform/render/gl_program_cache.h"
#include "platform/render/gpu_trash.h"

namespace pf {

namespace {

// ---- GL entry points, loaded through SDL ------------------------------------------------------

#define PF_GL_FUNCS(X)                                                                            \
    X(PFNGLGETSTRINGPROC, glGetString) X(PFNGLGETINTEGERVPROC, glGetIntegerv)                      \
    X(PFNGLVIEWPORTPROC, glViewport) X(PFNGLCLEARCOLORPROC, glClearColor) X(PFNGLCLEARPROC, glClear) \
    X(PFNGLENABLEPROC, glEnable) X(PFNGLDISABLEPROC, glDisable) X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
    X(PFNGLDEPTHMASKPROC, glDepthMask) X(PFNGLDEPTHFUNCPROC, glDepthFunc) X(PFNGLCULLFACEPROC, glCullFace) \
    X(PFNGLFRONTFACEPROC, glFrontFace) X(PFNGLSCISSORPROC, glScissor) X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset) \
    X(PFNGLCREATESHADERPROC, glCreateShader) X(PFNGLSHADERSOURCEPROC, glShaderSource)              \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) X(PFNGLGETSHADERIVPROC, glGetShaderiv)              \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, glCreateProgram)    \
    X(PFNGLATTACHSHADERPROC, glAttachShader) X(PFNGLLINKPROGRAMPROC, glLinkProgram)                \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)    \
    X(PFNGLDELETESHADERPROC, glDeleteShader) X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)            \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)      \
    X(PFNGLUNIFORM1IPROC, glUniform1i) X(PFNGLUNIFORM1FPROC, glUniform1f) X(PFNGLUNIFORM3FPROC, glUniform3f) \
    X(PFNGLUNIFORM4FPROC, glUniform4f) X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)             \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv) X(PFNGLGENBUFFERSPROC, glGenBuffers)          \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) X(PFNGLBINDBUFFERPROC, glBindBuffer)                \
    X(PFNGLBUFFERDATAPROC, glBufferData) X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)            \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) X(PFNGLGENTEXTURESPROC, glGenTextures)  \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures) X(PFNGLBINDTEXTUREPROC, glBindTexture)            \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D) X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) X(PFNGLPIXELSTOREIPROC, glPixelStorei)              \
    X(PFNGLREADPIXELSPROC, glReadPixels) X(PFNGLDRAWELEMENTSPROC, glDrawElements) X(PFNGLDRAWARRAYSPROC, glDrawArrays)                  \
    X(PFNGLGETERRORPROC, glGetError) X(PFNGLFINISHPROC, glFinish)                                  \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData) X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)

#define PF_GL_DECLARE(type, name) type name = nullptr;
PF_GL_FUNCS(PF_GL_DECLARE)
#undef PF_GL_DECLARE

// Program binaries (GL ES 3.0, or GL 4.1): used for the program cache when the driver has them.
PFNGLPROGRAMBINARYPROC glProgramBinary = nullptr;
PFNGLGETPROGRAMBINARYPROC glGetProgramBinary = nullptr;
PFNGLPROGRAMPARAMETERIPROC glProgramParameteri = nullptr;

std::string LoadGL() {
    glProgramBinary = reinterpret_cast<PFNGLPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glProgramBinary"));
    glGetProgramBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glGetProgramBinary"));
    glProgramParameteri = reinterpret_cast<PFNGLPROGRAMPARAMETERIPROC>(SDL_GL_GetProcAddress("glProgramParameteri"));
    std::string missing;
#define PF_GL_LOAD(type, name)                                                    \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                  \
    if (!name) missing += std::string(missing.empty() ? "" : ", ") + #name;
    PF_GL_FUNCS(PF_GL_LOAD)
#undef PF_GL_LOAD
    return missing;
}

// ---- shaders ------------------------------------------------------------------------------------

const char* kMeshVS = R"(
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

const char* kMeshFS = R"(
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
const char* kSpriteVS = R"(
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

const char* kSpriteFS = R"(
precision mediump float;
in highp vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUV); }
)";

struct MeshVertex {
    float pos[3], normal[3], color[4], uv[2];
};
struct SpriteVertex {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
};

// Starts the GL driver (loading it and its shader compiler is most of a window's start) on a
// display of its own, without a window, while SDL starts its video (hundreds of round trips on
// X11); the window's display waits for it and then finds the driver loaded. Where there is no such display (no EGL, or not
// Mesa's) nothing happens. What it returns is let go of once SDL's context holds the driver.
struct DriverWarmUp {
    void* egl = nullptr;
    void* display = nullptr;
    void (*terminate)(void*) = nullptr;
};
DriverWarmUp WarmGlDriver() {
    DriverWarmUp w;
#ifndef __EMSCRIPTEN__
    w.egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!w.egl) return w;
    using GetProc = void* (*)(const char*);
    using GetPlatformDisplay = void* (*)(unsigned, void*, const intptr_t*);
    using Initialize = unsigned (*)(void*, int*, int*);
    auto getProc = reinterpret_cast<GetProc>(dlsym(w.egl, "eglGetProcAddress"));
    auto getDisplay = getProc ? reinterpret_cast<GetPlatformDisplay>(getProc("eglGetPlatformDisplay")) : nullptr;
    auto init = reinterpret_cast<Initialize>(dlsym(w.egl, "eglInitialize"));
    w.terminate = reinterpret_cast<void (*)(void*)>(dlsym(w.egl, "eglTerminate"));
    const unsigned kSurfaceless = 0x31DD;  // EGL_PLATFORM_SURFACELESS_MESA
    if (getDisplay && init && w.terminate) {
        void* d = getDisplay(kSurfaceless, nullptr, nullptr);
        int major = 0, minor = 0;
        if (d && init(d, &major, &minor)) w.display = d;
    }
#endif
    return w;
}
void LetGo(DriverWarmUp& w) {
#ifndef __EMSCRIPTEN__
    if (w.display) w.terminate(w.display);
    if (w.egl) dlclose(w.egl);
#endif
    w = {};
}

std::atomic<bool> g_closeRequested{false};
// Context generations are unique for the whole process, so a GL name kept from an older context
// (or an older engine) is never mistaken for a live one.
std::atomic<uint32_t> g_lastGeneration{0};

int WatchEvents(void*, SDL_Event* e) {
    if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
        g_closeRequested = true;
    return 0;
}

uint8_t Byte(float v) { return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); }

constexpr size_t kSpriteRoom = 4096;  // quads
constexpr int kSpriteAtlas = 512, kSpriteMax = 128, kDotSize = 64;
constexpr int kStreamSlots = 3;       // frames whose sprite vertices may still be in flight

class Gles3Backend final : public RenderBackend {
public:
    Gles3Backend() {
        // Room for a fight's worth of particles and shadows, so that a burst does not allocate.
        spriteVerts_.reserve(4 * kSpriteRoom);
        runs_.reserve(256);
        passRuns_.reserve(4);
    }
    ~Gles3Backend() override {
        Finish();  // a window still opening is waited for, so that it closes here
        LetGo(warm_);
        if (ctx_) {
            DestroyDeviceObjects();
            SDL_GL_DeleteContext(ctx_);
        }
        if (window_) SDL_DestroyWindow(window_);
        if (watching_) SDL_DelEventWatch(&WatchEvents, nullptr);
        if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window, the GL context and the shaders take the longest part of a start (the GL driver
    // loads and links its compiler), and none of it needs the scene: they open on a thread of
    // their own while the first scene loads, and Finish hands the context to the frame loop's
    // thread. SDL video is used by one thread at a time all along: this one until Finish, the
    // frame loop's after it (on X11, Wayland and the offscreen driver any thread may; the web
    // build has no threads and opens here and now).
    std::string Init(const EngineOptions& o) override {
        g_closeRequested = false;
        if (!o.dataDir.empty()) cachePath_ = o.dataDir + "/" + GlProgramCache::kFileName;
#ifdef __EMSCRIPTEN__
        openError_ = Open(o.windowWidth, o.windowHeight);
        return Finish();
#else
        warming_ = std::async(std::launch::async, &WarmGlDriver);
        opener_ = std::thread([this, w = o.windowWidth, h = o.windowHeight] {
            openError_ = Open(w, h);
            if (ctx_) SDL_GL_MakeCurrent(window_, nullptr);  // let go of it for the frame loop's thread
        });
        return {};
#endif
    }

    std::string Finish() override {
        if (opened_) return openError_;
        opened_ = true;
        if (opener_.joinable()) opener_.join();
        if (!openError_.empty()) return openError_;
        SDL_GL_MakeCurrent(window_, ctx_);
        if (SDL_GL_SetSwapInterval(1) != 0) Log::Info(std::string("vsync not available: ") + SDL_GetError());
        return {};
    }

    bool hasGL() const override { return ctx_ != nullptr; }
    std::string programCache() const override { return cacheState_; }
    std::string description() const override { return description_; }

    void DrawableSize(int& w, int& h) const override {
        if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
        else w = h = 0;
    }

    void PumpEvents(bool& close) override {
        SDL_PumpEvents();
        // Nobody may be draining the queue (no input facility): keep it from filling up, which
        // would drop a later quit.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 4096)
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (g_closeRequested) close = true;
    }

    void Render(const FrameData& f, RenderStats& stats) override {
        if (!ctx_) return;
        EmptyTrash();
        width_ = f.width;
        height_ = f.height;
        glViewport(0, 0, f.width, f.height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        Color bg = f.passes.empty() ? f.background : f.passes[0].clear;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GatherSprites(f);
        for (size_t i = 0; i < f.passes.size(); ++i) {
            const CameraPass& p = f.passes[i];
            if (!p.clearColor) glClear(GL_DEPTH_BUFFER_BIT);
            DrawPass(f, p, passRuns_[i], stats);
        }
        DrawUi(f.width, f.height, stats);
        glBindVertexArray(0);
    }

    void Present() override {
        if (window_ && ctx_) SDL_GL_SwapWindow(window_);
        WriteProgramCache();
        LetGo(warm_);
    }

    bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
        if (!ctx_ || width_ <= 0 || height_ <= 0) return false;
        w = width_;
        h = height_;
        std::vector<uint8_t> raw(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        rgba.resize(raw.size());
        size_t row = size_t(w) * 4;
        for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
        return true;
    }

    void LoseContext() override {
        if (!ctx_) return;
        // Every GL name dies with the context; meshes and textures see the new generation and
        // upload again.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(ctx_);
        ctx_ = nullptr;
        ResetDeviceState();
        std::string err = CreateContext();
        if (!err.empty()) Log::Error("after a lost GL context: " + err);
    }

private:
    // SDL video, the window and a context with the device objects, current on the calling thread.
    // On X11 the context comes through EGL, which opens sooner than GLX (SDL's GLX path makes a
    // throw-away window and context first), with GLX as the fallback where EGL cannot; an
    // SDL_VIDEO_X11_FORCE_EGL in the environment decides instead.
    std::string Open(int width, int height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("cannot start SDL video: ") + SDL_GetError();
        sdlVideo_ = true;
        SDL_AddEventWatch(&WatchEvents, nullptr);
        watching_ = true;
        // The driver is not started on two displays at once: the window's waits for the warm-up.
        if (warming_.valid()) warm_ = warming_.get();
        const char* driver = SDL_GetCurrentVideoDriver();
        bool viaEgl = driver && std::strcmp(driver, "x11") == 0 && SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        std::string err = OpenWindow(width, height);
        if (err.empty() || !viaEgl) return err;
        if (window_) SDL_DestroyWindow(window_);  // lets go of the EGL library too
        window_ = nullptr;
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        std::string glx = OpenWindow(width, height);
        return glx.empty() ? glx : err + "; through GLX: " + glx;
    }

    std::string OpenWindow(int width, int height) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        window_ = SDL_CreateWindow("Partforge", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return std::string("cannot open a window: ") + SDL_GetError();
        return CreateContext();
    }

    std::string CreateContext() {
        struct Try { int profile, major, minor; const char* header; };
        const Try tries[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "#version 300 es\n"},
                             {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "#version 330 core\n"}};
        std::string why;
        for (const Try& t : tries) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
            ctx_ = SDL_GL_CreateContext(window_);
            if (!ctx_) { why += std::string(why.empty() ? "" : "; ") + SDL_GetError(); continue; }
            SDL_GL_MakeCurrent(window_, ctx_);
            std::string missing = LoadGL();
            if (!missing.empty()) {
                why += "; GL entry points missing: " + missing;
                SDL_GL_DeleteContext(ctx_);
                ctx_ = nullptr;
                continue;
            }
            header_ = t.header;
            const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            const char* ren = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            description_ = std::string(ver ? ver : "?") + " / " + (ren ? ren : "?");
            generation_ = ++g_lastGeneration;
            std::string err = CreateDeviceObjects();
            if (!err.empty()) {
                why += "; " + err;
                DestroyDeviceObjects();
                SDL_GL_DeleteContext(ctx_);
                ctx_ = nullptr;
                continue;
            }
            return {};
        }
        return "cannot create an OpenGL ES 3.0 or OpenGL 3.3 context: " + why;
    }

    GLuint Compile(GLenum kind, const char* body, std::string& err) {
        GLuint s = glCreateShader(kind);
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

    GLuint Link(const char* vs, const char* fs, std::string& err) {
        GLuint v = Compile(GL_VERTEX_SHADER, vs, err);
        if (!v) return 0;
        GLuint f = Compile(GL_FRAGMENT_SHADER, fs, err);
        if (!f) { glDeleteShader(v); return 0; }
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        if (binaries_) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        glLinkProgram(p);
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

    GLuint MakeTexture(int w, int h, const uint8_t* px, bool linear, bool repeat) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        return t;
    }

    // ---- the program cache: linked programs kept in the data folder between runs ----

    // A query the driver does not know leaves an error behind; a lost context may keep one.
    static void ClearGlErrors() {
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
    }

    // Reads the cache once per backend; a file for another driver or other shaders, or a damaged
    // one, is not used (and is written anew after the first frame).
    void ReadProgramCache() {
        if (cacheRead_) return;
        cacheRead_ = true;
        GLint formats = 0;
        if (glProgramBinary && glGetProgramBinary && glProgramParameteri) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        ClearGlErrors();
        binaries_ = formats > 0;
        if (!binaries_ || cachePath_.empty()) return;
        auto str = [](GLenum name) {
            const char* v = reinterpret_cast<const char*>(glGetString(name));
            return std::string(v ? v : "?");
        };
        cacheKey_ = GlProgramCache::Key(str(GL_VENDOR), str(GL_RENDERER), str(GL_VERSION),
                                        {header_.c_str(), kMeshVS, kMeshFS, kSpriteVS, kSpriteFS});
        Files::ReadResult r = Files::ReadRegular(cachePath_, GlProgramCache::kMaxFileBytes);
        if (r.status == Files::ReadStatus::Missing) {
            cacheState_ = "compiled (no cache yet)";
            return;
        }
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
    GLuint Program(size_t slot, const char* vs, const char* fs, std::string& err) {
        if (slot < cached_.size()) {
            const GlProgramCache::Program& c = cached_[slot];
            GLuint p = glCreateProgram();
            glProgramBinary(p, c.format, c.binary.data(), GLsizei(c.binary.size()));
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            ClearGlErrors();
            if (ok) {
                if (cacheState_.empty()) cacheState_ = "from the cache";
                programs_.resize(std::max(programs_.size(), slot + 1));
                programs_[slot] = c;
                return p;
            }
            glDeleteProgram(p);
            cacheState_ = "compiled (the driver refused a cached program)";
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
    void WriteProgramCache() {
        if (!cacheDirty_) return;
        cacheDirty_ = false;
        GlProgramCache::Contents c{cacheKey_, programs_};
        for (const GlProgramCache::Program& p : c.programs)
            if (p.binary.empty()) return;
        std::string err;
        if (!Files::WriteTextAtomic(cachePath_, GlProgramCache::Encode(c), &err))
            Log::Info("GL program cache not kept: " + err);
    }

    std::string CreateDeviceObjects() {
        std::string err;
        ReadProgramCache();
        meshProg_ = Program(0, kMeshVS, kMeshFS, err);
        if (!meshProg_) return err;
        spriteProg_ = Program(1, kSpriteVS, kSpriteFS, err);
        if (!spriteProg_) return err;
        // A lost context builds its programs again from these.
        if (cached_.empty() && programs_.size() == 2 && !programs_[0].binary.empty() && !programs_[1].binary.empty())
            cached_ = programs_;
        uMVP_ = glGetUniformLocation(meshProg_, "uMVP");
        uNormalMat_ = glGetUniformLocation(meshProg_, "uNormalMat");
        uColor_ = glGetUniformLocation(meshProg_, "uColor");
        uUnlit_ = glGetUniformLocation(meshProg_, "uUnlit");
        uLightDir_ = glGetUniformLocation(meshProg_, "uLightDir");
        uLightColor_ = glGetUniformLocation(meshProg_, "uLightColor");
        uAmbient_ = glGetUniformLocation(meshProg_, "uAmbient");
        glUseProgram(meshProg_);
        glUniform1i(glGetUniformLocation(meshProg_, "uTex"), 0);
        uSpriteMVP_ = glGetUniformLocation(spriteProg_, "uMVP");
        glUseProgram(spriteProg_);
        glUniform1i(glGetUniformLocation(spriteProg_, "uTex"), 0);
        MakeBuiltInTextures();
        MakeStreamBuffers();
        return {};
    }

    void MakeBuiltInTextures() {
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTex_ = MakeTexture(1, 1, white, false, true);
        // A soft round dot (particles) and a soft blob (shadows), white with alpha falling off.
        const int n = kDotSize;
        std::vector<uint8_t>& dot = dotPixels_;
        std::vector<uint8_t>& blob = blobPixels_;
        dot.resize(n * n * 4);
        blob.resize(n * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                auto smooth = [](float e0, float e1, float v) {
                    float t = std::min(std::max((v - e0) / (e1 - e0), 0.0f), 1.0f);
                    return t * t * (3 - 2 * t);
                };
                uint8_t* d = &dot[(y * n + x) * 4];
                uint8_t* b = &blob[(y * n + x) * 4];
                d[0] = d[1] = d[2] = 255;
                d[3] = Byte(1.0f - smooth(0.55f, 1.0f, r));
                b[0] = b[1] = b[2] = 255;
                b[3] = Byte(1.0f - smooth(0.2f, 1.0f, r));
            }
        spriteAtlas_ = MakeTexture(kSpriteAtlas, kSpriteAtlas, nullptr, true, false);
        framed_.reserve(size_t(kSpriteMax + 2) * (kSpriteMax + 2) * 4);
        RestartSpriteAtlas();
    }

    // The frame's sprites (shadows, particles, the UI) go to the GPU in one vertex buffer, written
    // into storage kept from frame to frame (one of a few, taken in turn, so that a frame never
    // waits for the one before to finish drawing).
    void MakeStreamBuffers() {
        for (StreamSlot& slot : slots_) {
            glGenVertexArrays(1, &slot.vao);
            glGenBuffers(1, &slot.vbo);
            slot.room = 0;
            glBindVertexArray(slot.vao);
            glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, x));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, u));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, r));
        }
        glBindVertexArray(0);
    }

    void DestroyDeviceObjects() {
        if (!ctx_) return;
        if (meshProg_) glDeleteProgram(meshProg_);
        if (spriteProg_) glDeleteProgram(spriteProg_);
        GLuint tex[2] = {whiteTex_, spriteAtlas_};
        glDeleteTextures(2, tex);
        for (StreamSlot& slot : slots_) {
            glDeleteVertexArrays(1, &slot.vao);
            glDeleteBuffers(1, &slot.vbo);
        }
        ResetDeviceState();
    }

    void ResetDeviceState() {
        meshProg_ = spriteProg_ = 0;
        whiteTex_ = 0;
        for (StreamSlot& slot : slots_) slot = {};
        spriteAtlas_ = 0;
    }

    void EmptyTrash() {
        GpuTrash::Take(trash_);
        for (const GpuTrash::Item& it : trash_) {
            if (it.generation != generation_) continue;  // died with an older context
            GLuint h = it.handle;
            if (it.kind == GpuTrash::Item::kTexture) glDeleteTextures(1, &h);
            else if (it.kind == GpuTrash::Item::kBuffer) glDeleteBuffers(1, &h);
            else glDeleteVertexArrays(1, &h);
        }
    }

    GLuint TextureFor(const Texture* t) {
        if (!t || t->width() <= 0 || t->height() <= 0) return whiteTex_;
        auto& g = t->gpu;
        if (g.handle && g.generation == generation_ && g.version == t->version()) return g.handle;
        const Texture::Changed& c = t->changed();
        if (g.handle && g.generation == generation_ && c.since == g.version && g.width == t->width() &&
            g.height == t->height() && g.linear == t->linearFilter && g.repeat == t->repeat) {
            // Only the block written since the last upload (a new glyph in the font's atlas).
            glBindTexture(GL_TEXTURE_2D, g.handle);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
            const uint8_t* from = t->pixels().data() + (size_t(c.y0) * size_t(t->width()) + size_t(c.x0)) * 4;
            glTexSubImage2D(GL_TEXTURE_2D, 0, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, GL_RGBA, GL_UNSIGNED_BYTE, from);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        } else {
            if (g.handle && g.generation == generation_) glDeleteTextures(1, &g.handle);
            g.handle = MakeTexture(t->width(), t->height(), t->pixels().data(), t->linearFilter, t->repeat);
            g.width = t->width();
            g.height = t->height();
            g.linear = t->linearFilter;
            g.repeat = t->repeat;
        }
        g.generation = generation_;
        g.version = t->version();
        t->Uploaded();
        return g.handle;
    }

    void BindMesh(const Mesh* m) {
        auto& g = m->gpu;
        if (g.vao && g.generation == generation_ && g.version == m->version()) {
            glBindVertexArray(g.vao);
            return;
        }
        if (g.vao && g.generation == generation_) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
        }
        std::vector<MeshVertex>& v = meshVerts_;
        v.resize(m->positions.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const Vec3& p = m->positions[i];
            Vec3 n = i < m->normals.size() ? m->normals[i] : Vec3(0, 1, 0);
            Vec4 c = i < m->colors.size() ? m->colors[i] : Vec4(1);
            Vec2 uv = i < m->uvs.size() ? m->uvs[i] : Vec2(0);
            v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.x, c.y, c.z, c.w}, {uv.x, uv.y}};
        }
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * 4), m->indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, color));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
        g.generation = generation_;
        g.version = m->version();
    }

    // NOTE: state that a draw shares with the one before it (mesh, texture, matrices, colour,
    // winding) is not set again: draws come grouped by material, and a renderer's submeshes and a
    // batch's identity matrix repeat.
    void DrawItems(const std::vector<DrawItem>& items, const Mat4& vp, RenderStats& stats) {
        const Mesh* bound = nullptr;
        GLuint boundTex = ~0u;
        bool haveModel = false, haveColor = false;
        Mat4 model(1);
        Vec4 color(0);
        float unlit = -1;
        GLenum front = 0;
        for (const DrawItem& d : items) {
            // A renderer scaled to nothing puts every vertex on one point: no pixel to draw.
            if (d.model[0] == Vec4(0) && d.model[1] == Vec4(0) && d.model[2] == Vec4(0)) continue;
            if (d.mesh != bound) {
                BindMesh(d.mesh);
                bound = d.mesh;
            }
            GLuint tex = TextureFor(d.material->texture.get());
            if (tex != boundTex) {
                glBindTexture(GL_TEXTURE_2D, tex);
                boundTex = tex;
            }
            if (!haveModel || d.model != model) {
                haveModel = true;
                model = d.model;
                Mat4 mvp = vp * d.model;
                glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
                glUniformMatrix4fv(uMVP_, 1, GL_FALSE, &mvp[0][0]);
                glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, &nm[0][0]);
                // A mirrored transform turns the winding over.
                GLenum f = glm::determinant(glm::mat3(d.model)) < 0 ? GL_CCW : GL_CW;
                if (f != front) glFrontFace(front = f);
            }
            const Color& b = d.material->baseColor;
            Vec4 c(b.r * d.tint.r, b.g * d.tint.g, b.b * d.tint.b, b.a * d.tint.a);
            if (!haveColor || c != color) {
                haveColor = true;
                color = c;
                glUniform4f(uColor_, c.x, c.y, c.z, c.w);
            }
            float u = d.material->unlit ? 1.0f : 0.0f;
            if (u != unlit) glUniform1f(uUnlit_, unlit = u);
            glDrawElements(GL_TRIANGLES, GLsizei(d.indexCount), GL_UNSIGNED_INT,
                           (void*)(uintptr_t(d.firstIndex) * 4));
            ++stats.drawCalls;
        }
    }

    // A picture's place in the particle atlas: its top-left pixel inside the border, its size.
    struct Spot {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // Six corners of the quad's two triangles (0 1 2, 0 2 3), the picture's corners at the spot.
    static void AddSpriteQuad(std::vector<SpriteVertex>& v, const Vec3 c[4], const Color& col, const Spot& s) {
        const float A = float(kSpriteAtlas);
        const float u0 = float(s.x) / A, u1 = (float(s.x) + float(s.w)) / A;
        const float v0 = float(s.y) / A, v1 = (float(s.y) + float(s.h)) / A;
        const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        uint8_t r = Byte(col.r), g = Byte(col.g), b = Byte(col.b), a = Byte(col.a);
        for (int k : {0, 1, 2, 0, 2, 3}) v.push_back({c[k].x, c[k].y, c[k].z, uv[k][0], uv[k][1], r, g, b, a});
    }

    // The built-in dot and blob and the particles' own pictures share one texture, so that a
    // burst of mixed particles draws in one go. A picture goes in with a border that repeats or
    // clamps its edges as its own texture's sampling would.
    void PlaceInSpriteAtlas(const uint8_t* rgba, int w, int h, bool repeat, Spot& s, bool placed) {
        if (!placed) {
            int x = 0, y = 0;
            if (!spriteShelves_.Place(w + 2, h + 2, x, y)) {
                spriteAtlasFull_ = true;
                s = {};
                return;
            }
            s = {x + 1, y + 1, w, h};
        }
        FramePicture(rgba, w, h, repeat, framed_);
        glBindTexture(GL_TEXTURE_2D, spriteAtlas_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, s.x - 1, s.y - 1, w + 2, h + 2, GL_RGBA, GL_UNSIGNED_BYTE, framed_.data());
    }

    // Where a particle picture sits in the atlas (placed or sent again when new or changed), or a
    // spot of no size when it draws from its own texture (large, nearest filtering, no room).
    Spot SpotFor(const Texture* t) {
        if (!t) return dotSpot_;
        const int w = t->width(), h = t->height();
        if (w <= 0 || h <= 0 || w > kSpriteMax || h > kSpriteMax || !t->linearFilter) return {};
        auto& g = t->gpu;
        bool placed = g.spotFilling == spriteFilling_ && g.spotW == w && g.spotH == h;
        Spot s{g.spotX, g.spotY, w, h};
        if (!placed || g.spotVersion != t->version()) {
            PlaceInSpriteAtlas(t->pixels().data(), w, h, t->repeat, s, placed);
            if (s.w == 0) return {};
            g.spotFilling = spriteFilling_;
            g.spotVersion = t->version();
            g.spotX = s.x;
            g.spotY = s.y;
            g.spotW = w;
            g.spotH = h;
        }
        return s;
    }

    // Every picture leaves the atlas and finds a new spot when next drawn; the dot and the blob
    // come back first. A picture that found no room brings this about, at most every 600 frames.
    void RestartSpriteAtlas() {
        spriteFilling_ = ++g_lastGeneration;
        spriteShelves_.Clear();
        spriteAtlasFull_ = false;
        spriteRestartedAt_ = frames_;
        PlaceInSpriteAtlas(dotPixels_.data(), kDotSize, kDotSize, false, dotSpot_, false);
        PlaceInSpriteAtlas(blobPixels_.data(), kDotSize, kDotSize, false, blobSpot_, false);
    }

    // A run of vertices in the frame's sprite buffer drawn with one texture (and clip).
    struct SpriteRun {
        GLuint texture;
        uint32_t first, count;
        bool clipped;
        Vec4 clip;
    };
    struct PassRuns {
        size_t shadows, billboards, end;  // [shadows, billboards) and [billboards, end) in runs_
    };

    // Starts a run for the next vertices, or goes on with the open one when it draws the same way.
    void OpenRun(GLuint tex, bool clipped = false, const Vec4& clip = Vec4(0)) {
        uint32_t at = uint32_t(spriteVerts_.size());
        if (runsOpen_ && !runs_.empty()) {
            const SpriteRun& last = runs_.back();
            if (last.first + last.count == at && last.texture == tex && last.clipped == clipped &&
                (!clipped || last.clip == clip))
                return;
        }
        runs_.push_back({tex, at, 0, clipped, clip});
        runsOpen_ = true;
    }
    void CloseRuns() { runsOpen_ = false; }
    void CountVertices() {
        if (!runs_.empty()) runs_.back().count = uint32_t(spriteVerts_.size()) - runs_.back().first;
    }

    // Shadows and particles of every pass, then the UI, into spriteVerts_ and runs_, and on to the GPU.
    void GatherSprites(const FrameData& f) {
        ++frames_;
        if (spriteAtlasFull_ && frames_ >= spriteRestartedAt_ + 600) RestartSpriteAtlas();
        spriteVerts_.clear();
        runs_.clear();
        passRuns_.clear();
        for (const CameraPass& p : f.passes) {
            PassRuns pr{runs_.size(), 0, 0};
            CloseRuns();
            if (!p.shadows.empty()) OpenRun(spriteAtlas_);
            for (const ShadowBlob& b : p.shadows) {
                Vec3 c = b.center;
                Vec3 q[4] = {c + Vec3(-b.radius.x, 0, -b.radius.y), c + Vec3(b.radius.x, 0, -b.radius.y),
                             c + Vec3(b.radius.x, 0, b.radius.y), c + Vec3(-b.radius.x, 0, b.radius.y)};
                AddSpriteQuad(spriteVerts_, q, Color(0, 0, 0, b.opacity), blobSpot_);
            }
            CountVertices();
            CloseRuns();
            pr.billboards = runs_.size();
            // Camera-facing particle quads, one draw per run of the same texture.
            for (const Billboard& b : p.billboards) {
                Spot s = SpotFor(b.texture);
                if (s.w > 0) {
                    OpenRun(spriteAtlas_);
                } else {
                    OpenRun(TextureFor(b.texture));
                    s = {0, 0, kSpriteAtlas, kSpriteAtlas};  // the whole of its own texture
                }
                float h = b.size * 0.5f;
                Vec3 r = p.right * h, u = p.up * h;
                Vec3 q[4] = {b.position - r - u, b.position + r - u, b.position + r + u, b.position - r + u};
                AddSpriteQuad(spriteVerts_, q, b.color, s);
                CountVertices();
            }
            pr.end = runs_.size();
            passRuns_.push_back(pr);
        }
        CloseRuns();
        uiRuns_ = runs_.size();
        GatherUi(*f.ui);
        if (spriteVerts_.empty()) return;

        slot_ = (slot_ + 1) % kStreamSlots;
        StreamSlot& slot = slots_[slot_];
        size_t bytes = spriteVerts_.size() * sizeof(SpriteVertex);
        glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
        if (bytes > slot.room) {
            slot.room = std::max(bytes * 2, 6 * kSpriteRoom * sizeof(SpriteVertex));
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(slot.room), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), spriteVerts_.data());
    }

    // The UI list's triangles, corner by corner (the driver takes long runs of plain triangles in
    // fewer steps than indexed ones).
    void GatherUi(const UiDrawList& ui) {
        const std::vector<UiVertex>& v = ui.vertices();
        const std::vector<uint32_t>& idx = ui.indices();
        for (const UiDrawList::Command& c : ui.commands()) {
            OpenRun(TextureFor(c.texture), c.clipped, c.clip);
            const size_t end = size_t(c.firstIndex) + c.indexCount;
            for (size_t k = c.firstIndex; k < end; ++k) {
                const UiVertex& u = v[idx[k]];
                spriteVerts_.push_back({u.x, u.y, 0.0f, u.u, u.v, u.r, u.g, u.b, u.a});
            }
            CountVertices();
        }
        CloseRuns();
    }

    void DrawRuns(size_t begin, size_t end, const Mat4& mvp, RenderStats& stats) {
        if (begin >= end) return;
        glUseProgram(spriteProg_);
        glUniformMatrix4fv(uSpriteMVP_, 1, GL_FALSE, &mvp[0][0]);
        glBindVertexArray(slots_[slot_].vao);
        bool scissor = false;
        for (size_t i = begin; i < end; ++i) {
            const SpriteRun& r = runs_[i];
            if (r.count == 0) continue;
            if (r.clipped) {
                if (!scissor) glEnable(GL_SCISSOR_TEST);
                scissor = true;
                glScissor(GLint(std::floor(r.clip.x)), GLint(std::floor(r.clip.y)),
                          GLsizei(std::max(0.0f, std::ceil(r.clip.z))), GLsizei(std::max(0.0f, std::ceil(r.clip.w))));
            } else if (scissor) {
                glDisable(GL_SCISSOR_TEST);
                scissor = false;
            }
            glBindTexture(GL_TEXTURE_2D, r.texture);
            glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
            ++stats.drawCalls;
        }
        if (scissor) glDisable(GL_SCISSOR_TEST);
    }

    void DrawPass(const FrameData& f, const CameraPass& p, const PassRuns& runs, RenderStats& stats) {
        Mat4 vp = p.proj * p.view;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(meshProg_);
        glUniform3f(uLightDir_, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
        glUniform3f(uLightColor_, f.lightColor.r, f.lightColor.g, f.lightColor.b);
        glUniform3f(uAmbient_, f.ambientColor.r, f.ambientColor.g, f.ambientColor.b);
        DrawItems(p.opaque, vp, stats);

        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        if (runs.billboards > runs.shadows) {
            // Blob shadows lie on the ground, pulled towards the camera so they win the depth test.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -4.0f);
            DrawRuns(runs.shadows, runs.billboards, vp, stats);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        if (!p.transparent.empty()) {
            glUseProgram(meshProg_);
            glEnable(GL_CULL_FACE);
            DrawItems(p.transparent, vp, stats);
            glDisable(GL_CULL_FACE);
        }
        DrawRuns(runs.billboards, runs.end, vp, stats);
        glDepthMask(GL_TRUE);
    }

    void DrawUi(int w, int h, RenderStats& stats) {
        if (uiRuns_ >= runs_.size()) return;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        Mat4 ortho = glm::ortho(0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f);
        DrawRuns(uiRuns_, runs_.size(), ortho, stats);
        glDepthMask(GL_TRUE);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext ctx_ = nullptr;
    bool sdlVideo_ = false, watching_ = false;
    std::thread opener_;
    std::future<DriverWarmUp> warming_;
    DriverWarmUp warm_;  // let go of after the first frame
    std::string openError_;
    // The program cache: where it lives, what it must have been written for, what it held, what
    // this run linked, and how the programs came this time ("from the cache", "compiled (...)").
    std::string cachePath_, cacheKey_, cacheState_;
    std::vector<GlProgramCache::Program> cached_, programs_;
    bool cacheRead_ = false, binaries_ = false, cacheDirty_ = false;
    bool opened_ = false;  // Finish has run
    std::string header_, description_;
    uint32_t generation_ = 0;
    int width_ = 0, height_ = 0;
    GLuint meshProg_ = 0, spriteProg_ = 0;
    GLint uMVP_ = -1, uNormalMat_ = -1, uColor_ = -1, uUnlit_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1;
    GLint uSpriteMVP_ = -1;
    GLuint whiteTex_ = 0;
    struct StreamSlot {
        GLuint vao = 0, vbo = 0;
        size_t room = 0;  // bytes of the vertex buffer's storage
    };
    StreamSlot slots_[kStreamSlots];
    int slot_ = 0;  // the slot of this frame
    GLuint spriteAtlas_ = 0;
    uint32_t spriteFilling_ = 0;  // which filling of the atlas this is (unique in the process)
    AtlasShelves spriteShelves_{0, 0, kSpriteAtlas};
    bool spriteAtlasFull_ = false;
    uint64_t frames_ = 0, spriteRestartedAt_ = 0;
    Spot dotSpot_, blobSpot_;
    std::vector<uint8_t> dotPixels_, blobPixels_, framed_;
    // Lists of the frame, kept so that a steady frame allocates nothing: the GL names to delete,
    // a mesh's vertices on their way to the GPU (a rebuilt batch), the sprites.
    std::vector<GpuTrash::Item> trash_;
    std::vector<MeshVertex> meshVerts_;
    std::vector<SpriteVertex> spriteVerts_;
    std::vector<SpriteRun> runs_;
    std::vector<PassRuns> passRuns_;
    size_t uiRuns_ = 0;  // the UI's runs start here
    bool runsOpen_ = false;

};

}  // namespace

std::unique_ptr<RenderBackend> MakeGles3Backend() { return std::make_unique<Gles3Backend>(); }

}  // namespace pf
