// OpenGL ES 3.0 backend (GL 3.3 core as fallback, same shaders with another #version line) on an
// SDL2 window. Implements: lit and unlit meshes with vertex colours, material colours and
// textures; opaque then transparent passes; blob shadows; camera-facing particle quads; the UI
// list; read-back for screenshots; rebuilding every device object after a lost context.
// Not implemented: shadow maps, MSAA, mipmaps, several windows.
#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <future>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/backend.h"
#include "platform/render/frame_plan.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_programs.h"
#include "platform/render/gpu_trash.h"

namespace pf {

namespace {

struct MeshVertex {
    float pos[3], normal[3], color[4], uv[2];
};

std::atomic<bool> g_closeRequested{false};

int WatchEvents(void*, SDL_Event* e) {
    if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
        g_closeRequested = true;
    return 0;
}

constexpr int kStreamSlots = 3;       // frames whose sprite vertices may still be in flight

class Gles3Backend final : public RenderBackend, SpriteTextures {
public:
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
        if (!o.dataDir.empty()) programs_.SetCacheFile(o.dataDir + "/" + GlProgramCache::kFileName);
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
    std::string programCache() const override { return programs_.state(); }
    std::string description() const override { return description_; }

    void DrawableSize(int& w, int& h) const override {
        if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
        else w = h = 0;
    }

    float PixelRatio() const override {
#ifdef __EMSCRIPTEN__
        return float(emscripten_get_device_pixel_ratio());  // the canvas's own size may be smaller
#endif
        int w = 0, h = 0, points = 0;
        if (!window_) return 1;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        SDL_GetWindowSize(window_, &points, &h);
        return points > 0 && w > 0 ? float(w) / float(points) : 1.0f;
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
        // A smaller scene is drawn into a picture of its own, stretched over the screen as the
        // first of the UI's draws; the UI itself is drawn at the screen's full size.
        const bool scaled = f.sceneScale < 1 && !f.passes.empty() && BindSceneTarget(f);
        if (!scaled) glViewport(0, 0, f.width, f.height);
        plan_.Build(f, *this, scaled ? scene_.color : 0, stats);
        SendSprites();
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        Color bg = f.passes.empty() ? f.background : f.passes[0].clear;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (size_t i = 0; i < f.passes.size(); ++i) {
            const CameraPass& p = f.passes[i];
            if (!p.clearColor) glClear(GL_DEPTH_BUFFER_BIT);
            DrawRange(f, p.proj * p.view, plan_.passes()[i].begin, plan_.passes()[i].end);
        }
        if (scaled) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, f.width, f.height);
        }
        // The UI over the screen; first, when the scene was drawn smaller, its picture (opaque,
        // covering every pixel, so nothing of the screen is read or cleared under it).
        Mat4 ortho = glm::ortho(0.0f, float(f.width), 0.0f, float(f.height), -1.0f, 1.0f);
        DrawRange(f, ortho, plan_.uiBegin(), plan_.draws().size());
        glBindVertexArray(0);
    }

    void Present() override {
        if (window_ && ctx_) SDL_GL_SwapWindow(window_);
        programs_.WriteCache();
        LetGo(warm_);
    }

    const FramePlan* plan() const override { return &plan_; }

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
            generation_ = NewContextGeneration();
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

    std::string CreateDeviceObjects() {
        if (std::string err = programs_.Build(header_); !err.empty()) return err;
        // Once the programs are linked the compiler is not needed: Mesa's goes with its library of
        // built-in functions, megabytes, and the C library gives what they held back to the system
        // now, before the scene's pictures and meshes come to the GPU (a window's memory peaks
        // only later, so this lowers the peak itself).
        if (glReleaseShaderCompiler) glReleaseShaderCompiler();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        const GLuint meshProg = programs_.mesh, spriteProg = programs_.sprite;
        uMVP_ = glGetUniformLocation(meshProg, "uMVP");
        uNormalMat_ = glGetUniformLocation(meshProg, "uNormalMat");
        uColor_ = glGetUniformLocation(meshProg, "uColor");
        uUnlit_ = glGetUniformLocation(meshProg, "uUnlit");
        uLightDir_ = glGetUniformLocation(meshProg, "uLightDir");
        uLightColor_ = glGetUniformLocation(meshProg, "uLightColor");
        uAmbient_ = glGetUniformLocation(meshProg, "uAmbient");
        glUseProgram(meshProg);
        glUniform1i(glGetUniformLocation(meshProg, "uTex"), 0);
        uSpriteMVP_ = glGetUniformLocation(spriteProg, "uMVP");
        glUseProgram(spriteProg);
        glUniform1i(glGetUniformLocation(spriteProg, "uTex"), 0);
        MakeBuiltInTextures();
        MakeStreamBuffers();
        return {};
    }

    void MakeBuiltInTextures() {
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTex_ = MakeTexture(1, 1, white, false, true);
        spriteAtlas_ = MakeTexture(SpriteAtlas::kSize, SpriteAtlas::kSize, nullptr, true, false);
        plan_.atlas().Restart(plan_.frame());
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
        if (programs_.mesh) glDeleteProgram(programs_.mesh);
        if (programs_.sprite) glDeleteProgram(programs_.sprite);
        GLuint tex[2] = {whiteTex_, spriteAtlas_};
        glDeleteTextures(2, tex);
        DeleteSceneTarget();
        for (StreamSlot& slot : slots_) {
            glDeleteVertexArrays(1, &slot.vao);
            glDeleteBuffers(1, &slot.vbo);
        }
        ResetDeviceState();
    }

    void ResetDeviceState() {
        programs_.mesh = programs_.sprite = 0;
        whiteTex_ = 0;
        for (StreamSlot& slot : slots_) slot = {};
        spriteAtlas_ = 0;
        scene_ = {};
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
        const PictureSend what = WhatToSend(*t, generation_);
        if (what == PictureSend::kNone) return g.handle;
        plan_.Sent(what, *t);
        if (what == PictureSend::kBlock) {
            // Only the block written since the last upload (a new glyph in the font's atlas).
            const Texture::Changed& c = t->changed();
            glBindTexture(GL_TEXTURE_2D, g.handle);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
            const uint8_t* from = t->pixels().data() + (size_t(c.y0) * size_t(t->width()) + size_t(c.x0)) * 4;
            glTexSubImage2D(GL_TEXTURE_2D, 0, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, GL_RGBA, GL_UNSIGNED_BYTE, from);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            StampSent(*t, generation_, g.handle);
        } else {
            if (g.handle && g.generation == generation_) glDeleteTextures(1, &g.handle);
            StampSent(*t, generation_, MakeTexture(t->width(), t->height(), t->pixels().data(), t->linearFilter, t->repeat));
        }
        t->ReleasePixels();  // the GPU has them; a lost context reads the file again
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

    // What the mesh draws of one kind share: state that a draw shares with the one before it
    // (mesh, texture, matrices, colour, winding) is not set again, since draws come grouped by
    // material, and a renderer's submeshes and a batch's identity matrix repeat.
    struct MeshState {
        const Mesh* bound = nullptr;
        GLuint texture = ~0u;
        bool haveModel = false, haveColor = false;
        Mat4 model{1};
        Vec4 color{0};
        float unlit = -1;
        GLenum front = 0;
    };

    void DrawMesh(const PlannedDraw& p, const Mat4& vp, MeshState& s) {
        const DrawItem& d = *p.mesh;
        if (d.mesh != s.bound) {
            BindMesh(d.mesh);
            s.bound = d.mesh;
        }
        if (p.texture != s.texture) glBindTexture(GL_TEXTURE_2D, s.texture = p.texture);
        if (!s.haveModel || d.model != s.model) {
            s.haveModel = true;
            s.model = d.model;
            Mat4 mvp = vp * d.model;
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
            glUniformMatrix4fv(uMVP_, 1, GL_FALSE, &mvp[0][0]);
            glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, &nm[0][0]);
            // A mirrored transform turns the winding over.
            GLenum f = glm::determinant(glm::mat3(d.model)) < 0 ? GL_CCW : GL_CW;
            if (f != s.front) glFrontFace(s.front = f);
        }
        const Color& b = d.material->baseColor;
        Vec4 c(b.r * d.tint.r, b.g * d.tint.g, b.b * d.tint.b, b.a * d.tint.a);
        if (!s.haveColor || c != s.color) {
            s.haveColor = true;
            s.color = c;
            glUniform4f(uColor_, c.x, c.y, c.z, c.w);
        }
        float u = d.material->unlit ? 1.0f : 0.0f;
        if (u != s.unlit) glUniform1f(uUnlit_, s.unlit = u);
        glDrawElements(GL_TRIANGLES, GLsizei(p.count), GL_UNSIGNED_INT, (void*)(uintptr_t(p.first) * 4));
    }

    // The picture the scene is drawn into at f.sceneScale of the screen, made anew when its size
    // changes; bound, with its viewport, when it could be made (else the scene draws full size).
    bool BindSceneTarget(const FrameData& f) {
        if (sceneRefused_) return false;
        const int w = std::max(1, int(std::lround(float(f.width) * f.sceneScale)));
        const int h = std::max(1, int(std::lround(float(f.height) * f.sceneScale)));
        if (!scene_.fbo || scene_.w != w || scene_.h != h) {
            DeleteSceneTarget();
            scene_.color = MakeTexture(w, h, nullptr, true, false);
            glGenRenderbuffers(1, &scene_.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, scene_.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glGenFramebuffers(1, &scene_.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_.color, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_.depth);
            scene_.w = w;
            scene_.h = h;
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Error("the scene cannot be drawn smaller here: it is drawn at full size");
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                DeleteSceneTarget();
                sceneRefused_ = true;
            }
        }
        if (sceneRefused_) return false;  // refused just now
        glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
        glViewport(0, 0, w, h);
        return true;
    }
    void DeleteSceneTarget() {
        if (scene_.fbo) glDeleteFramebuffers(1, &scene_.fbo);
        if (scene_.depth) glDeleteRenderbuffers(1, &scene_.depth);
        if (scene_.color) glDeleteTextures(1, &scene_.color);
        scene_ = {};
    }

    // SpriteTextures: the plan's names for textures.
    uint32_t NameOf(const Texture* t) override { return TextureFor(t); }
    uint32_t AtlasName() override { return spriteAtlas_; }

    // The atlas's new blocks and the frame's sprite vertices on to the GPU.
    void SendSprites() {
        SpriteAtlas& atlas = plan_.atlas();
        if (!atlas.blocks().empty()) {
            glBindTexture(GL_TEXTURE_2D, spriteAtlas_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            for (const SpriteAtlas::Block& b : atlas.blocks())
                glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y, b.w, b.h, GL_RGBA, GL_UNSIGNED_BYTE,
                                atlas.blockPixels().data() + b.offset);
            atlas.DoneBlocks();
        }
        const std::vector<SpriteVertex>& v = plan_.sprites().vertices();
        if (v.empty()) return;
        slot_ = (slot_ + 1) % kStreamSlots;
        StreamSlot& slot = slots_[slot_];
        size_t bytes = v.size() * sizeof(SpriteVertex);
        glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
        if (bytes > slot.room) {
            slot.room = std::max(bytes * 2, 6 * SpriteBatch::kRoom * sizeof(SpriteVertex));
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(slot.room), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), v.data());
    }

    // Sets every piece of state a kind of draw depends on, and its program.
    void Enter(DrawKind kind, const FrameData& f, const Mat4& vp) {
        const bool mesh = IsMeshDraw(kind), ui = kind == DrawKind::kScene || kind == DrawKind::kUi;
        if (ui) glDisable(GL_DEPTH_TEST);
        else glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(kind == DrawKind::kOpaque ? GL_TRUE : GL_FALSE);
        if (mesh) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        if (kind == DrawKind::kOpaque || kind == DrawKind::kScene) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        // Blob shadows lie on the ground, pulled towards the camera so they win the depth test.
        if (kind == DrawKind::kShadow) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -4.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glActiveTexture(GL_TEXTURE0);
        if (mesh) {
            glUseProgram(programs_.mesh);
            glUniform3f(uLightDir_, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
            glUniform3f(uLightColor_, f.lightColor.r, f.lightColor.g, f.lightColor.b);
            glUniform3f(uAmbient_, f.ambientColor.r, f.ambientColor.g, f.ambientColor.b);
        } else {
            glUseProgram(programs_.sprite);
            glUniformMatrix4fv(uSpriteMVP_, 1, GL_FALSE, &vp[0][0]);
            glBindVertexArray(slots_[slot_].vao);
        }
    }

    // The planned draws [begin, end), each kind of them with its own state.
    void DrawRange(const FrameData& f, const Mat4& vp, size_t begin, size_t end) {
        MeshState mesh;
        bool scissor = false;
        for (size_t i = begin; i < end; ++i) {
            const PlannedDraw& d = plan_.draws()[i];
            if (i == begin || d.kind != plan_.draws()[i - 1].kind) {
                Enter(d.kind, f, vp);
                mesh = {};
            }
            if (d.mesh) {
                DrawMesh(d, vp, mesh);
                continue;
            }
            if (d.clipped) {
                if (!scissor) glEnable(GL_SCISSOR_TEST);
                scissor = true;
                glScissor(GLint(std::floor(d.clip.x)), GLint(std::floor(d.clip.y)),
                          GLsizei(std::max(0.0f, std::ceil(d.clip.z))), GLsizei(std::max(0.0f, std::ceil(d.clip.w))));
            } else if (scissor) {
                glDisable(GL_SCISSOR_TEST);
                scissor = false;
            }
            glBindTexture(GL_TEXTURE_2D, d.texture);
            glDrawArrays(GL_TRIANGLES, GLint(d.first), GLsizei(d.count));
        }
        if (scissor) glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext ctx_ = nullptr;
    bool sdlVideo_ = false, watching_ = false;
    std::thread opener_;
    std::future<DriverWarmUp> warming_;
    DriverWarmUp warm_;  // let go of after the first frame
    std::string openError_;
    GlPrograms programs_;
    bool opened_ = false;  // Finish has run
    std::string header_, description_;
    uint32_t generation_ = 0;  // this context's number: a mesh or texture stamped with another uploads again
    int width_ = 0, height_ = 0;
    GLint uMVP_ = -1, uNormalMat_ = -1, uColor_ = -1, uUnlit_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1;
    GLint uSpriteMVP_ = -1;
    GLuint whiteTex_ = 0;
    struct StreamSlot {
        GLuint vao = 0, vbo = 0;
        size_t room = 0;  // bytes of the vertex buffer's storage
    };
    // The sprite vertices' buffers, taken in turn: a slot is written only kStreamSlots frames after
    // it was drawn from; a lost context empties them; nothing but SendSprites writes them.
    StreamSlot slots_[kStreamSlots];
    int slot_ = 0;  // the slot of this frame
    // The smaller scene's picture: kept while its size holds (a new size makes it anew, a lost
    // context forgets it); nothing else may draw into it or delete it.
    struct SceneTarget {
        GLuint fbo = 0, color = 0, depth = 0;
        int w = 0, h = 0;
    } scene_;
    bool sceneRefused_ = false;  // the driver would not take it: the scene draws at full size
    GLuint spriteAtlas_ = 0;  // the texture of plan_.atlas()
    FramePlan plan_;
    // Lists of the frame, kept so that a steady frame allocates nothing: the GL names to delete,
    // a mesh's vertices on their way to the GPU (a rebuilt batch).
    std::vector<GpuTrash::Item> trash_;
    std::vector<MeshVertex> meshVerts_;
};

}  // namespace

std::unique_ptr<RenderBackend> MakeGles3Backend() { return std::make_unique<Gles3Backend>(); }

}  // namespace pf
