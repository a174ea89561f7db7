// OpenGL ES 3.0 backend (GL 3.3 core as fallback, same shaders with another #version line) on an
// SDL2 window. Implements: lit and unlit meshes with vertex colours, material colours and
// textures; opaque then transparent passes; blob shadows; camera-facing particle quads; the UI
// list; read-back for screenshots; rebuilding every device object after a lost context.
// Not implemented: shadow maps, MSAA, mipmaps, several windows.
#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <future>
#include <thread>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/render/backend.h"
#include "engine/render/frame_plan.h"
#include "engine/render/gl_api.h"
#include "engine/render/gles3_device.h"
#include "engine/render/gpu_trash.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/scene_canvas.h"
#endif

namespace pf {

namespace {

// 28 bytes a vertex: the normal and the colour in bytes (the shader reads them back as floats
// in -1..1 and 0..1), which the lighting and the vertex colours do not need finer.
struct MeshVertex {
    float pos[3];
    int8_t normal[4];
    uint8_t color[4];
    float uv[2];
};

int8_t Snorm8(float v) { return int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }
uint8_t Unorm8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::atomic<bool> g_closeRequested{false};

int WatchEvents(void*, SDL_Event* e) {
    if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
        g_closeRequested = true;
    return 0;
}


class Gles3Backend final : public RenderBackend, SpriteTextures {
public:
    ~Gles3Backend() override {
        Finish();  // a window still opening is waited for, so that it closes here
        LetGo(warm_);
        if (ctx_) {
#ifdef __EMSCRIPTEN__
            CloseSceneContext();
#endif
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
        if (!o.dataDir.empty()) main_.programs.SetCacheFile(o.dataDir + "/" + GlProgramCache::kFileName);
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
    std::string programCache() const override { return main_.programs.state(); }
    std::string description() const override { return description_; }

    void DrawableSize(int& w, int& h) const override {
        w = h = 0;
        if (!window_) return;
#ifdef __EMSCRIPTEN__
        // SDL on a page reports the window's size times the pixel ratio, not the canvas's buffer:
        // once the page draws the canvas smaller, only the canvas itself knows its size.
        if (emscripten_get_canvas_element_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w > 0 && h > 0)
            return;
#endif
        SDL_GL_GetDrawableSize(window_, &w, &h);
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

#ifdef __EMSCRIPTEN__
    bool FrameCanShrink() const override { return sceneHandle_ == 0; }  // the scene cannot go apart
#endif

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
#ifdef __EMSCRIPTEN__
        if (sceneHandle_) return RenderApart(f, stats);
#endif
        // A smaller scene is drawn into a picture of its own, stretched over the screen as the
        // first of the UI's draws; the UI itself is drawn at the screen's full size.
        const bool scaled = f.sceneScale < 1 && !f.passes.empty() && BindSceneTarget(f);
        if (!scaled) glViewport(0, 0, f.width, f.height);
        BuildPlan(f, scaled, stats);
        SendSprites();
        plan_.atlas().DoneBlocks();
        DrawScene(f);
        if (scaled) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, f.width, f.height);
        }
        // The UI over the screen; first, when the scene was drawn smaller, its picture (opaque,
        // covering every pixel, so nothing of the screen is read or cleared under it).
        DrawUi(f);
    }

    // The frame's camera passes into the bound target, over the first camera's clear colour.
    void DrawScene(const FrameData& f) {
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        Color bg = f.passes.empty() ? f.background : f.passes[0].clear;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
#ifdef __EMSCRIPTEN__
        // The page shows what lies under the game's canvas where its alpha is below one: the
        // scene keeps it at one.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
#endif
        for (size_t i = 0; i < f.passes.size(); ++i) {
            const CameraPass& p = f.passes[i];
            if (!p.clearColor) glClear(GL_DEPTH_BUFFER_BIT);
            DrawRange(f, p.proj * p.view, plan_.passes()[i].begin, plan_.passes()[i].end);
        }
#ifdef __EMSCRIPTEN__
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
#endif
    }

    void DrawUi(const FrameData& f) {
        Mat4 ortho = glm::ortho(0.0f, float(f.width), 0.0f, float(f.height), -1.0f, 1.0f);
        DrawRange(f, ortho, plan_.uiBegin(), plan_.draws().size());
        glBindVertexArray(0);
    }

#ifdef __EMSCRIPTEN__
    // The scene on the page's scene canvas, at f.sceneScale of the screen, in that canvas's own
    // context; then the UI at the screen's full size on the game's canvas, over a transparent
    // clear. The UI's blending leaves premultiplied colours there, which is what the page puts
    // over the scene.
    void RenderApart(const FrameData& f, RenderStats& stats) {
        const int w = std::max(1, int(std::lround(float(f.width) * f.sceneScale)));
        const int h = std::max(1, int(std::lround(float(f.height) * f.sceneScale)));
        web::SizeSceneCanvas(w, h);
        BuildPlan(f, false, stats);
        SendSprites();
        Use(sceneDev_, sceneHandle_);
        SendSprites();
        plan_.atlas().DoneBlocks();
        glViewport(0, 0, w, h);
        DrawScene(f);
        glBindVertexArray(0);
        Use(main_, mainHandle_);
        glViewport(0, 0, f.width, f.height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawUi(f);
    }
    void Use(GlDevice& d, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle) {
        emscripten_webgl_make_context_current(handle);
        dev_ = &d;
    }
    // The page's scene canvas, with the same programs and built-in objects as the game canvas's
    // context; where the browser gives none, the scene is drawn on the game's canvas.
    void OpenSceneContext() {
        mainHandle_ = emscripten_webgl_get_current_context();
        sceneHandle_ = web::OpenSceneCanvas();
        if (!sceneHandle_) {
            Log::Info("the scene is drawn on the game's canvas: the browser gave no second WebGL context");
            return;
        }
        Use(sceneDev_, sceneHandle_);
        sceneDev_.generation = NewContextGeneration();
        const std::string err = CreateDeviceObjects();
        Use(main_, mainHandle_);
        if (!err.empty()) {
            Log::Error("the scene is drawn on the game's canvas: its own canvas failed (" + err + ")");
            CloseSceneContext();
        }
    }
    void CloseSceneContext() {
        if (!sceneHandle_) return;
        Use(sceneDev_, sceneHandle_);
        DestroyDeviceObjects();
        Use(main_, mainHandle_);
        web::CloseSceneCanvas(sceneHandle_);
        sceneHandle_ = 0;
        sceneDev_ = {};
    }
#endif

    void Present() override {
        if (window_ && ctx_) SDL_GL_SwapWindow(window_);
        main_.programs.WriteCache();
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
#ifdef __EMSCRIPTEN__
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);  // the page shows the scene's canvas through the UI's
#endif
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
            dev_->generation = NewContextGeneration();
            std::string err = CreateDeviceObjects();
            if (!err.empty()) {
                why += "; " + err;
                DestroyDeviceObjects();
                SDL_GL_DeleteContext(ctx_);
                ctx_ = nullptr;
                continue;
            }
#ifdef __EMSCRIPTEN__
            if (!sceneHandle_) OpenSceneContext();
#endif
            return {};
        }
        return "cannot create an OpenGL ES 3.0 or OpenGL 3.3 context: " + why;
    }

    std::string CreateDeviceObjects() {
        std::string err = dev_->Create(header_);
        plan_.atlas().Restart(plan_.frame());  // every block again, into each device's atlas
        return err;
    }

    void DestroyDeviceObjects() {
        if (!ctx_) return;
        if (dev_ == &main_) scene_.Delete();
        dev_->Destroy();
    }

    void ResetDeviceState() {
        dev_->Reset();
        if (dev_ == &main_) scene_.Reset();
    }

    // The GL names let go of since the last frame, each deleted in the context that made it.
    void EmptyTrash() {
        GpuTrash::Take(trash_);
        DeleteTrash();
#ifdef __EMSCRIPTEN__
        const uint32_t scene = sceneDev_.generation;
        if (sceneHandle_ && std::any_of(trash_.begin(), trash_.end(), [&](const auto& it) { return it.generation == scene; })) {
            Use(sceneDev_, sceneHandle_);
            DeleteTrash();
            Use(main_, mainHandle_);
        }
#endif
    }
    void DeleteTrash() {
        for (const GpuTrash::Item& it : trash_) {
            if (it.generation != dev_->generation) continue;  // died with an older context
            GLuint h = it.handle;
            if (it.kind == GpuTrash::Item::kTexture) glDeleteTextures(1, &h);
            else if (it.kind == GpuTrash::Item::kBuffer) glDeleteBuffers(1, &h);
            else glDeleteVertexArrays(1, &h);
        }
    }

    GLuint TextureFor(const Texture* t) {
        if (!t || t->width() <= 0 || t->height() <= 0) return dev_->whiteTex;
        auto& g = t->gpu;
        const PictureSend what = plan_.Send(*t, dev_->generation);
        if (what == PictureSend::kNone) return g.handle;
        if (t->inBlocks()) {
            const bool live = what == PictureSend::kBlock;
            if (!live && g.handle && g.generation == dev_->generation) glDeleteTextures(1, &g.handle);
            else if (!live && g.handle && OtherContext(g.generation)) MovedBetweenContexts(g.handle, g.generation);
            StampSent(*t, dev_->generation, SendBlocks(*t, live ? g.handle : 0));
        } else if (what == PictureSend::kBlock) {
            // Only the block written since the last upload (a new glyph in the font's atlas).
            const Texture::Changed& c = t->changed();
            glBindTexture(GL_TEXTURE_2D, g.handle);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
            const uint8_t* from = t->pixels().data() + (size_t(c.y0) * size_t(t->width()) + size_t(c.x0)) * 4;
            glTexSubImage2D(GL_TEXTURE_2D, 0, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, GL_RGBA, GL_UNSIGNED_BYTE, from);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            StampSent(*t, dev_->generation, g.handle);
        } else {
            if (g.handle && g.generation == dev_->generation) glDeleteTextures(1, &g.handle);
            else if (g.handle && OtherContext(g.generation)) MovedBetweenContexts(g.handle, g.generation);
            StampSent(*t, dev_->generation, MakeGlTexture(t->width(), t->height(), t->pixels().data(), t->linearFilter, t->repeat));
        }
        t->ReleasePixelsTo(Texture::kOwnTexture);  // the GPU has them; a lost context reads the file again
        return g.handle;
    }

    // Whether `generation` is a live context other than the current one.
    bool OtherContext(uint32_t generation) const {
#ifdef __EMSCRIPTEN__
        const GlDevice& other = dev_ == &main_ ? sceneDev_ : main_;
        return sceneHandle_ && generation == other.generation;
#else
        (void)generation;
        return false;
#endif
    }
    // A picture drawn both in the scene and in the UI is sent to each context in turn, its pixels
    // read again each time: it works, slowly, so it is said once.
    void MovedBetweenContexts(GLuint handle, uint32_t generation) {
        GpuTrash::Texture(handle, generation);
        static bool told = false;
        if (!told) Log::Info("a picture is drawn both in the 3D scene and in the UI: it is sent again each time");
        told = true;
    }

    void BindMesh(const Mesh* m) {
        auto& g = m->gpu;
        if (g.vao && g.generation == dev_->generation && g.version == m->version()) {
            glBindVertexArray(g.vao);
            return;
        }
        if (g.vao && g.generation == dev_->generation) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
        }
        std::vector<MeshVertex>& v = meshVerts_;
        v.resize(m->positions.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const Vec3& p = m->positions[i];
            Vec3 n = i < m->normals.size() ? m->normals[i] : Vec3(0, 1, 0);
            if (float len = glm::length(n); len > 0) n /= len;  // only its direction is read
            Vec4 c = i < m->colors.size() ? m->colors[i] : Vec4(1);
            Vec2 uv = i < m->uvs.size() ? m->uvs[i] : Vec2(0);
            v[i] = {{p.x, p.y, p.z},
                    {Snorm8(n.x), Snorm8(n.y), Snorm8(n.z), 0},
                    {Unorm8(c.x), Unorm8(c.y), Unorm8(c.z), Unorm8(c.w)},
                    {uv.x, uv.y}};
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
        glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, color));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
        g.generation = dev_->generation;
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
        if (const GLuint tex = DrawTexture(p.texture); tex != s.texture) glBindTexture(GL_TEXTURE_2D, s.texture = tex);
        if (!s.haveModel || d.model != s.model) {
            s.haveModel = true;
            s.model = d.model;
            Mat4 mvp = vp * d.model;
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
            glUniformMatrix4fv(dev_->uMVP, 1, GL_FALSE, &mvp[0][0]);
            glUniformMatrix3fv(dev_->uNormalMat, 1, GL_FALSE, &nm[0][0]);
            // A mirrored transform turns the winding over.
            GLenum f = glm::determinant(glm::mat3(d.model)) < 0 ? GL_CCW : GL_CW;
            if (f != s.front) glFrontFace(s.front = f);
        }
        const Color& b = d.material->baseColor;
        Vec4 c(b.r * d.tint.r, b.g * d.tint.g, b.b * d.tint.b, b.a * d.tint.a);
        if (!s.haveColor || c != s.color) {
            s.haveColor = true;
            s.color = c;
            glUniform4f(dev_->uColor, c.x, c.y, c.z, c.w);
        }
        float u = d.material->unlit ? 1.0f : 0.0f;
        if (u != s.unlit) glUniform1f(dev_->uUnlit, s.unlit = u);
        glDrawElements(GL_TRIANGLES, GLsizei(p.count), GL_UNSIGNED_INT, (void*)(uintptr_t(p.first) * 4));
    }

    // The picture the scene is drawn into at f.sceneScale of the screen, bound with its viewport
    // when it could be made (else the scene draws full size).
    bool BindSceneTarget(const FrameData& f) {
        if (sceneRefused_) return false;
        const int w = std::max(1, int(std::lround(float(f.width) * f.sceneScale)));
        const int h = std::max(1, int(std::lround(float(f.height) * f.sceneScale)));
        if (!scene_.Bind(w, h)) {
            Log::Error("the scene cannot be drawn smaller here: it is drawn at full size");
            sceneRefused_ = true;
            return false;
        }
        glViewport(0, 0, w, h);
        return true;
    }

    // SpriteTextures: the plan's names for textures, the same whichever context draws them.
    static constexpr uint32_t kAtlasName = 1, kSceneName = 2, kFirstTexture = 3;
    uint32_t NameOf(const Texture* t) override {
        for (size_t i = drawTextures_.size(); i-- > 0;)
            if (drawTextures_[i] == t) return kFirstTexture + uint32_t(i);
        drawTextures_.push_back(t);
        return kFirstTexture + uint32_t(drawTextures_.size() - 1);
    }
    uint32_t AtlasName() override { return kAtlasName; }
    // A draw's texture as the current context names it (the picture sent first if it must be).
    GLuint DrawTexture(uint32_t name) {
        if (name == kAtlasName) return dev_->spriteAtlas;
        if (name == kSceneName) return scene_.color();
        return TextureFor(drawTextures_[name - kFirstTexture]);
    }

    // The frame's plan: its sprites batched and every draw listed; the next stream slot.
    void BuildPlan(const FrameData& f, bool scenePicture, RenderStats& stats) {
        drawTextures_.clear();
        plan_.Build(f, *this, scenePicture ? kSceneName : 0, stats);
        if (!plan_.sprites().vertices().empty()) slot_ = (slot_ + 1) % kStreamSlots;
    }
    // The atlas's new blocks and the frame's sprite vertices on to the current context's copies
    // (the atlas forgets its blocks once every context has them).
    void SendSprites() { dev_->UploadSprites(plan_.atlas(), plan_.sprites().vertices(), slot_); }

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
            glUseProgram(dev_->programs.mesh);
            glUniform3f(dev_->uLightDir, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
            glUniform3f(dev_->uLightColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
            glUniform3f(dev_->uAmbient, f.ambientColor.r, f.ambientColor.g, f.ambientColor.b);
        } else {
            glUseProgram(dev_->programs.sprite);
            glUniformMatrix4fv(dev_->uSpriteMVP, 1, GL_FALSE, &vp[0][0]);
            glBindVertexArray(dev_->slots[slot_].vao);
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
            glBindTexture(GL_TEXTURE_2D, DrawTexture(d.texture));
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
    bool opened_ = false;  // Finish has run
    std::string header_, description_;
    int width_ = 0, height_ = 0;
    GlDevice main_;           // the window's context: the whole frame, or (scene apart) the UI
    GlDevice* dev_ = &main_;  // the device of the context current now
    int slot_ = 0;            // the stream slot of this frame, the same in every device
#ifdef __EMSCRIPTEN__
    // The page's scene canvas and its context (0: none, the scene is drawn in the window's).
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE mainHandle_ = 0, sceneHandle_ = 0;
    GlDevice sceneDev_;
#endif
    GlSceneTarget scene_;        // the smaller scene's picture (the window's context)
    bool sceneRefused_ = false;  // the driver would not take it: the scene draws at full size
    FramePlan plan_;
    // Lists of the frame, kept so that a steady frame allocates nothing: the GL names to delete,
    // a mesh's vertices on their way to the GPU (a rebuilt batch), and:
    std::vector<GpuTrash::Item> trash_;
    std::vector<MeshVertex> meshVerts_;
    // The pictures the plan names this frame: a draw's texture is kAtlasName, kSceneName or
    // kFirstTexture plus an index here; the current context's GL name is found (and the picture
    // sent) when it is drawn, so that each context has its own copy.
    std::vector<const Texture*> drawTextures_;
};

}  // namespace

std::unique_ptr<RenderBackend> MakeGles3Backend() { return std::make_unique<Gles3Backend>(); }

}  // namespace pf
