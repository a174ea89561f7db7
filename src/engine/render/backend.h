// The interface between the render front end (culling, sorting, visibility) and a backend that
// owns a window and a GPU (gles3_backend.cpp) or nothing at all (null_backend.cpp).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render.h"

namespace pf {

struct DrawItem {
    const Mesh* mesh;
    const Material* material;
    uint32_t firstIndex, indexCount;
    Mat4 model;
    Color tint;
    float sortDepth;  // view depth of the bounds centre (transparent pass, back to front)
};

struct ShadowBlob {
    Vec3 center;   // on the ground
    Vec2 radius;   // x, z half-size
    float opacity;
};

struct CameraPass {
    Mat4 view, proj;
    Vec3 position, right, up;
    Color clear;
    bool clearColor;
    std::vector<DrawItem> opaque, transparent;
    std::vector<ShadowBlob> shadows;
    std::vector<Billboard> billboards;  // sorted back to front
};

struct FrameData {
    int width, height;
    float sceneScale = 1;  // the 3D passes are drawn at this share of width and height, then stretched
    Color background;  // with no camera at all
    std::vector<CameraPass> passes;
    const UiDrawList* ui;
    Vec3 lightDirection;
    Color lightColor, ambientColor;
};

class FramePlan;

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Opens what the backend needs, or starts to; returns an error text or "".
    virtual std::string Init(const EngineOptions& o) = 0;
    // Waits for what Init started; returns an error text or "" (the same on every call). Nothing
    // else is called before it, the destructor aside.
    virtual std::string Finish() { return {}; }
    virtual bool hasGL() const { return false; }
    virtual std::string description() const { return {}; }
    // How the shader programs came at the start: "from the cache", "compiled (why)", or "".
    virtual std::string programCache() const { return {}; }
    // Drawable size in pixels.
    virtual void DrawableSize(int& w, int& h) const = 0;
    // Drawable pixels per window point (a phone's device pixel ratio; 1 on most desktops).
    virtual float PixelRatio() const { return 1; }
    // Whether the whole frame, the UI with it, may be drawn smaller than the drawable when the
    // scene at its smallest is still too slow (a page's canvas that the browser stretches, where
    // the scene cannot be drawn apart from the UI).
    virtual bool FrameCanShrink() const { return false; }
    // Pumps window events; sets close when the window is to close.
    virtual void PumpEvents(bool& close) { (void)close; }
    virtual void Render(const FrameData& f, RenderStats& stats) = 0;
    virtual void Present() {}
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) { (void)rgba; (void)w; (void)h; return false; }
    virtual void LoseContext() {}
    // The last frame's draws as planned (frame_plan.h), read by tests and measurements.
    virtual const FramePlan* plan() const { return nullptr; }
};

std::unique_ptr<RenderBackend> MakeNullBackend(const EngineOptions& o);
std::unique_ptr<RenderBackend> MakeGles3Backend();

}  // namespace pf
