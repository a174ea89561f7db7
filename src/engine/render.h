// Rendering front end: meshes, materials, the mesh renderers, the 2D drawing list the UI fills
// every frame, and the render facility (window, GL, screenshots). Backends live in
// engine/render/ (gles3_* draws with OpenGL ES 3.0 / GL 3.3 core, null_* is the headless one).
//
// Colour of a pixel = vertex colour x material base colour x texture x renderer tint, lit by one
// directional light plus ambient unless the material is unlit.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/texture.h"

namespace pf {

class Material : public Asset {
    PF_TYPE(Material)
public:
    void Describe(Fields& f) override {
        f("baseColor", baseColor);
        f("texture", texture);
        f("unlit", unlit);
        f("transparent", transparent);
    }
    Color baseColor{1, 1, 1, 1};
    AssetRef<Texture> texture;
    bool unlit = false;
    // Drawn after the opaque pass, back to front, alpha blended, no depth writes.
    bool transparent = false;
};

// A triangle mesh. Vertex arrays have one entry per vertex (colours and uvs may be empty:
// white / zero). Submeshes are index ranges, drawn with the renderer's material of the same
// number (or the last one), else with the material the model file gave them.
class Mesh : public Asset {
    PF_TYPE(Mesh)
public:
    struct SubMesh {
        uint32_t firstIndex = 0, indexCount = 0;
    };
    Mesh() = default;
    ~Mesh() override;
    std::vector<Vec3> positions, normals;
    std::vector<Vec4> colors;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    std::vector<SubMesh> submeshes;  // empty = one submesh over all indices
    // Materials from the model file, one per submesh (owned by the mesh).
    std::vector<std::unique_ptr<Material>> fileMaterials;
    std::vector<std::unique_ptr<Texture>> fileTextures;
    Bounds bounds;  // local space

    void RecalculateBounds();
    // Flat normals from the triangles where a mesh has none.
    void RecalculateNormals();
    size_t submeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    SubMesh submesh(size_t i) const;
    const Material* fileMaterial(size_t i) const;
    // Call after editing the arrays: bumps the version so the GPU copy is rebuilt.
    void MarkChanged() { ++version_; }
    uint32_t version() const { return version_; }

    // Reads a glTF 2.0 file (.gltf or .glb): all mesh nodes merged into one mesh in the file's
    // root space, one submesh per primitive. Throws AssetError naming the file and the problem.
    static std::unique_ptr<Mesh> LoadGltf(const std::string& fullPath);

    struct Gpu {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        uint32_t version = 0, generation = 0;
    };
    mutable Gpu gpu;

private:
    uint32_t version_ = 1;
};

// Builds a model file as a scene-object tree: one object per glTF node (name, local transform),
// a MeshRenderer on each node with a mesh. The root object is named after the file. Throws
// AssetError. Meshes stay shared between calls for the same file.
GameObject* LoadModelAsObjects(const std::string& path, Transform* parent = nullptr);

// Common part of the mesh-drawing components.
class Renderer : public Component {
public:
    static constexpr const char* kTypeName = "Renderer";
    const char* TypeName() const override { return kTypeName; }

    // In recycled storage, as the renderer is: a renderer copied during play allocates nothing.
    using MaterialList = std::vector<AssetRef<Material>, PoolAllocator<AssetRef<Material>>>;
    const MaterialList& materials() const { return materials_; }
    void SetMaterials(const MaterialList& m) {
        materials_ = m;
        ++drawChanges_;
    }
    void SetMaterials(const std::vector<AssetRef<Material>>& m) {
        materials_.assign(m.begin(), m.end());
        ++drawChanges_;
    }
    void SetMaterials(const std::vector<const Material*>& m);
    const Material* material() const { return materials_.empty() ? nullptr : materials_[0].get(); }
    // A run-time tint multiplied into every material of this renderer (white = none).
    void SetColor(const Color& c) {
        if (c != tint_) ++drawChanges_;
        tint_ = c;
    }
    const Color& color() const { return tint_; }
    bool castShadow() const { return castShadow_; }
    void SetCastShadow(bool s) { castShadow_ = s; }

    // The mesh this renderer draws and the transform it is drawn with.
    virtual const Mesh* drawnMesh() const = 0;
    virtual Transform& drawTransform() const { return transform(); }
    Mat4 drawMatrix() const;
    // World-space box of the drawn mesh (empty without a mesh). Kept until the mesh or the drawn
    // transform (or a parent of it) changes.
    Bounds bounds() const;
    // Whether any camera, as it stood at the last visibility pass, sees this renderer's box where
    // the box is now (false while disabled or without a mesh).
    bool isVisible() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    void DescribeCommon(Fields& f) {
        f("materials", materials_);
        f("castShadow", castShadow_);
    }
    MaterialList materials_;
    bool castShadow_ = false;
    Color tint_{1, 1, 1, 1};
    // Bumped by every change of what is drawn other than the transform (mesh, materials, tint).
    uint32_t drawChanges_ = 0;

private:
    friend class RenderModule;
    friend class StaticBatches;
    bool registered_ = false;
    // For renderers whose object hears OnBecameInvisible: seen at the pass numbered visiblePass_.
    bool visible_ = false;
    uint64_t visiblePass_ = 0;
    // The box last tested against the cameras, in which view of them, and what it gave: a box
    // that stays where it was under cameras that stay where they were is not tested again.
    Bounds testedBox_;
    uint64_t testedView_ = 0;
    bool testedVisible_ = false;
    // The last world box and what it was computed from.
    mutable Bounds boundsWorld_, boundsLocal_;
    mutable const Transform* boundsTransform_ = nullptr;
    mutable const Mesh* boundsMesh_ = nullptr;
    mutable uint64_t boundsStamp_ = 0;
    // Static batching: since which frame the drawn transform and drawing have stayed the same,
    // whether the renderer is drawn by a batch, and whether it left one by moving (it never
    // joins again).
    uint64_t stillSince_ = 0;
    uint64_t stillStamp_ = 0;
    const Transform* stillTransform_ = nullptr;
    uint32_t stillChanges_ = 0;
    uint32_t stillMeshVersion_ = 0;
    bool stillChecked_ = false;  // eligibility was looked at in this still period
    bool batched_ = false;
    bool movedAway_ = false;
};

// Static mesh display.
class MeshRenderer : public Renderer {
    PF_TYPE(MeshRenderer)
public:
    void Describe(Fields& f) override {
        f("mesh", mesh_);
        DescribeCommon(f);
    }
    const Mesh* mesh() const { return mesh_.get(); }
    void SetMesh(const Mesh* m) {
        mesh_ = AssetRef<Mesh>(m);
        ++drawChanges_;
    }
    void SetMesh(const AssetRef<Mesh>& m) {
        mesh_ = m;
        ++drawChanges_;
    }
    const Mesh* drawnMesh() const override { return mesh_.get(); }

private:
    AssetRef<Mesh> mesh_;
};

// A limb or body-part display: drawn with its root bone's transform (its own without one), so
// moving, turning or scaling the bone moves, turns or scales the part.
class SkinnedMeshRenderer : public Renderer {
    PF_TYPE(SkinnedMeshRenderer)
public:
    void Describe(Fields& f) override {
        f("sharedMesh", mesh_);
        DescribeCommon(f);
        f("rootBone", rootBone_);
    }
    const Mesh* sharedMesh() const { return mesh_.get(); }
    void SetSharedMesh(const Mesh* m) { mesh_ = AssetRef<Mesh>(m); }
    void SetSharedMesh(const AssetRef<Mesh>& m) { mesh_ = m; }
    Transform* rootBone() const { return rootBone_.get(); }
    void SetRootBone(Transform* t) { rootBone_ = Ref<Transform>(t); }
    const Mesh* drawnMesh() const override { return mesh_.get(); }
    Transform& drawTransform() const override;

private:
    AssetRef<Mesh> mesh_;
    Ref<Transform> rootBone_;
};

// ---- 2D drawing for the UI ------------------------------------------------------------------

struct UiVertex {
    float x, y, u, v;  // screen pixels (origin bottom-left); texture coordinates (v = 0 top row)
    uint8_t r, g, b, a;
};

// Triangles in screen pixels, drawn in submission order over the 3D scene, alpha blended, no
// culling, no depth. Consecutive quads with the same texture and clip share one draw call.
// A null texture draws plain colour.
class UiDrawList {
public:
    struct Command {
        const Texture* texture = nullptr;
        uint32_t firstIndex = 0, indexCount = 0;
        bool clipped = false;
        Vec4 clip{0};  // x, y, w, h in pixels, origin bottom-left
    };
    // An axis-aligned rectangle: min/max corners in pixels, uv of the min (bottom-left) and max
    // (top-right) corner.
    void AddQuad(const Texture* tex, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c);
    void AddQuad(const Texture* tex, Vec2 min, Vec2 max, Color c) {
        AddQuad(tex, min, max, {0, 1}, {1, 0}, c);
    }
    // Any four corners, in order around the quad (bottom-left, bottom-right, top-right, top-left).
    void AddQuad(const Texture* tex, const UiVertex corners[4]);
    // Triangles from vertices and indices (indices relative to verts).
    void AddTriangles(const Texture* tex, const UiVertex* verts, size_t nverts, const uint16_t* idx,
                      size_t nidx);
    // Clip rectangle (x, y, w, h, origin bottom-left) for what is added next; ClearClip ends it.
    void SetClip(const Vec4& rect);
    void ClearClip();
    void Clear();

    const std::vector<UiVertex>& vertices() const { return verts_; }
    const std::vector<uint32_t>& indices() const { return idx_; }
    const std::vector<Command>& commands() const { return cmds_; }
    bool empty() const { return cmds_.empty(); }

private:
    Command& CommandFor(const Texture* tex, uint32_t addIndices);
    std::vector<UiVertex> verts_;
    std::vector<uint32_t> idx_;
    std::vector<Command> cmds_;
    bool clipped_ = false;
    Vec4 clip_{0};
};

// ---- camera-facing quads (particles) --------------------------------------------------------

struct Billboard {
    Vec3 position;
    float size;  // edge length in world units
    Color color;
    const Texture* texture;  // null = soft round dot
};

// ---- the render facility --------------------------------------------------------------------

struct RenderStats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int triangles = 0;
    int billboards = 0;
    int uiCommands = 0;
};

class RenderBackend;
// The window or its GL context could not be opened.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StaticBatches;
class FramePlan;
struct CameraPass;
struct Frustum;

// The engine module that draws every frame. Created by a start-up hook with the engine; in
// headless runs it keeps cameras, bounds and visibility but never opens a window.
class RenderModule : public EngineModule {
public:
    RenderModule();
    ~RenderModule() override;
    static RenderModule& Get();
    // Opens the window and GL when not headless (called by the start-up hook). They open in the
    // background while the first scene loads and its first frame updates; the first frame's
    // drawing (or anything else that needs them) waits for them.
    void Start();
    // Waits for the window and GL; throws WindowError when they did not open (once).
    void WaitForWindow() const;
    bool windowOpening() const { return opening_; }

    int Order() const override { return 1000; }  // draws after every other module
    void KeepRoom(size_t extra) override;
    void PollInput() override;
    void AfterLateUpdate() override;
    void Draw() override;
    void EndFrame() override;
    bool KeepRunning() override { return !closeRequested_; }
    // Whether the --screenshot picture was written during this run (true when none was asked for).
    bool ScreenshotWritten() const { return screenshotWritten_; }

    // Filled by the UI every frame (during Update/LateUpdate or a module's Draw with Order() below
    // 1000); drawn over the scene and cleared after the frame.
    UiDrawList& UiLayer() { return ui_; }
    // Camera-facing quads for this frame (particle systems add theirs); cleared after the frame.
    void AddBillboard(const Billboard& b) { billboards_.push_back(b); }
    const std::vector<Billboard>& billboards() const { return billboards_; }

    // Light: direction the light travels (world), its colour, and the ambient colour.
    Vec3 lightDirection = Normalized(Vec3(-0.35f, -1.0f, 0.45f));
    Color lightColor{0.62f, 0.6f, 0.56f, 1};
    Color ambientColor{0.5f, 0.52f, 0.58f, 1};
    float shadowOpacity = 0.35f;

    bool headless() const;
    bool hasGL() const;
    // Whether frames are drawn: in a window, or headless when the options ask for it (drawHeadless).
    bool drawing() const;
    // "OpenGL ES 3.2 Mesa ..." etc.; empty headless.
    std::string glDescription() const;
    // How the GL programs came at the start: "from the cache" (the data folder's gl-programs.bin),
    // "compiled (the reason)", or "" (headless, or no program binaries in this driver).
    std::string glProgramCache() const;
    const RenderStats& stats() const { return stats_; }
    // Asks the next drawn frame to be kept on the CPU side (read back before it is presented).
    void RequestCapture() { captureRequested_ = true; }
    // The last captured frame as RGBA8, top row first, alpha forced to 255; false if none.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const;
    // Writes the last captured frame as a PNG; returns an error text or "".
    std::string WriteScreenshot(const std::string& file) const;
    // Throws away the GL context and every device object, then builds a new context (what a phone
    // does to a backgrounded app); meshes and textures upload again on the next draw.
    void SimulateContextLoss();
    // The window was closed (or SDL asked to quit).
    bool closeRequested() const { return closeRequested_; }
    void RequestClose() { closeRequested_ = true; }

    // Visibility bookkeeping used by renderers.
    void Register(Renderer* r);
    void Unregister(Renderer* r);
    const std::vector<Renderer*>& renderers() const { return renderers_; }

    // The merged static geometry (for tests and measurements).
    const StaticBatches& staticBatches() const;
    // The last frame's draws as the backend planned them, headless too (for tests and
    // measurements; engine/render/frame_plan.h); null before the renderer starts.
    const FramePlan* framePlan() const;

private:
    struct Scratch;
    void UpdateVisibility();
    // Whether the cameras of the last pass see the renderer's box as it is now.
    bool Sees(Renderer& r);
    friend class Renderer;
    float SceneScale();
    void CollectBounds();
    void BuildShadows();
    void BuildPass(const Camera& cam, bool first, CameraPass& pass);
    void AddMeshDraws(const Frustum& frustum, const Vec3& fwd, CameraPass& pass);
    void AddBatchDraws(const Frustum& frustum, const Vec3& fwd, CameraPass& pass);
    void FinishFrame(bool shotNow);
    std::unique_ptr<Scratch> scratch_;
    std::unique_ptr<RenderBackend> backend_;
    std::vector<Renderer*> renderers_;
    UiDrawList ui_;
    std::vector<Billboard> billboards_;
    RenderStats stats_;
    bool closeRequested_ = false;
    bool screenshotWritten_ = true;
    bool started_ = false;
    mutable bool opening_ = false;  // the window is opening in the background
    bool captureRequested_ = false;
    std::vector<uint8_t> capture_;
    int captureW_ = 0, captureH_ = 0;
};

namespace Graphics {
inline RenderModule& Module() { return RenderModule::Get(); }
inline UiDrawList& UiLayer() { return RenderModule::Get().UiLayer(); }
}  // namespace Graphics

}  // namespace pf
