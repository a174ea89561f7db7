// The render front end: renderer components, the UI drawing list, visibility, culling, sorting
// and blob shadows, and the start-up hook that opens the window. What it hands to a backend is a
// plain list of draws per camera (see backend.h).
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/render/backend.h"
#include "platform/render/gpu_trash.h"

namespace pf {

// ---- GPU trash --------------------------------------------------------------------------------

namespace GpuTrash {
namespace {
std::mutex g_mu;
// Guarded by g_mu. Push appends and Take empties it, so handles can be queued on one thread while
// another collects them.
std::vector<Item> g_items;
void Push(Item::Kind k, uint32_t h, uint32_t g) {
    std::lock_guard lock(g_mu);
    g_items.push_back({k, h, g});
}
}  // namespace
void Texture(uint32_t h, uint32_t g) { Push(Item::kTexture, h, g); }
void Buffer(uint32_t h, uint32_t g) { Push(Item::kBuffer, h, g); }
void VertexArray(uint32_t h, uint32_t g) { Push(Item::kVertexArray, h, g); }
std::vector<Item> Take() {
    std::lock_guard lock(g_mu);
    // Swapping in an empty list under the lock hands each item out exactly once; anything pushed
    // afterwards waits for the next Take.
    return std::exchange(g_items, {});
}
}  // namespace GpuTrash

// ---- renderers --------------------------------------------------------------------------------

void Renderer::SetMaterials(const std::vector<const Material*>& m) {
    materials_.clear();
    for (auto* p : m) materials_.push_back(AssetRef<Material>(p));
}

Mat4 Renderer::drawMatrix() const { return drawTransform().localToWorld(); }

Bounds Renderer::bounds() const {
    const Mesh* m = drawnMesh();
    // An empty Bounds stands for "nothing to draw", so UpdateVisibility and Draw check drawnMesh()
    // before they use the result.
    if (!m) return {};
    return m->bounds.Transformed(drawMatrix());
}

void Renderer::OnEnable() { RenderModule::Get().Register(this); }
void Renderer::OnDisable() {
    if (Engine::Running())
        if (auto* rm = Engine::Get().FindModule<RenderModule>()) rm->Unregister(this);
    // Once unregistered, UpdateVisibility no longer sees this renderer, so the flag is cleared
    // here. Disabling therefore sends no OnBecameInvisible, and a re-enabled renderer starts as
    // not visible.
    visible_ = false;
}

Transform& SkinnedMeshRenderer::drawTransform() const {
    if (Transform* b = rootBone_.get()) return *b;
    return transform();
}

PF_REGISTER_COMPONENT(MeshRenderer);
PF_REGISTER_COMPONENT(SkinnedMeshRenderer);
PF_REGISTER_ASSET(Material);

// ---- UI drawing list --------------------------------------------------------------------------

UiDrawList::Command& UiDrawList::CommandFor(const Texture* tex, uint32_t addIndices) {
    // Only the last command can be extended, which keeps the drawing order: textures A, A, B, A
    // give three commands, not two. The rectangles are compared only while clipping is on, because
    // clip_ keeps its old value after ClearClip.
    if (cmds_.empty() || cmds_.back().texture != tex || cmds_.back().clipped != clipped_ ||
        (clipped_ && cmds_.back().clip != clip_)) {
        Command c;
        c.texture = tex;
        c.firstIndex = uint32_t(idx_.size());
        c.clipped = clipped_;
        c.clip = clip_;
        cmds_.push_back(c);
    }
    cmds_.back().indexCount += addIndices;
    return cmds_.back();
}

namespace {
// Clamping comes first so that out-of-range colours cannot wrap in the byte; 0.5 becomes 127.5 and
// rounds to 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

void UiDrawList::AddQuad(const Texture* tex, Vec2 mn, Vec2 mx, Vec2 uvMin, Vec2 uvMax, Color c) {
    uint8_t r = ToByte(c.r), g = ToByte(c.g), b = ToByte(c.b), a = ToByte(c.a);
    UiVertex q[4] = {{mn.x, mn.y, uvMin.x, uvMin.y, r, g, b, a},
                     {mx.x, mn.y, uvMax.x, uvMin.y, r, g, b, a},
                     {mx.x, mx.y, uvMax.x, uvMax.y, r, g, b, a},
                     {mn.x, mx.y, uvMin.x, uvMax.y, r, g, b, a}};
    AddQuad(tex, q);
}

void UiDrawList::AddQuad(const Texture* tex, const UiVertex corners[4]) {
    // Corners must run around the outline, as the overload above lays them out; the two triangles
    // share the diagonal from corner 0 to corner 2.
    static const uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
    AddTriangles(tex, corners, 4, kIdx, 6);
}

void UiDrawList::AddTriangles(const Texture* tex, const UiVertex* verts, size_t nverts, const uint16_t* idx,
                              size_t nidx) {
    // Returning early avoids an empty command and keeps nverts - 1 below from wrapping around.
    if (nverts == 0 || nidx == 0) return;
    // Must run before the indices are appended, since a new command takes its firstIndex from the
    // current size of idx_.
    CommandFor(tex, uint32_t(nidx));
    uint32_t base = uint32_t(verts_.size());
    verts_.insert(verts_.end(), verts, verts + nverts);
    // Indices arrive relative to this batch and are stored relative to the whole list. With 8
    // vertices already stored and 4 added, index 2 becomes 10, and a bad index 9 is clamped to 3
    // and becomes 11.
    for (size_t i = 0; i < nidx; ++i) idx_.push_back(base + std::min<uint32_t>(idx[i], uint32_t(nverts - 1)));
}

void UiDrawList::SetClip(const Vec4& rect) {
    clipped_ = true;
    clip_ = rect;
}
void UiDrawList::ClearClip() { clipped_ = false; }
void UiDrawList::Clear() {
    verts_.clear();
    idx_.clear();
    cmds_.clear();
    // Keeps a clip left on at the end of one frame from applying to the next.
    clipped_ = false;
}

// ---- the module -------------------------------------------------------------------------------

RenderModule::RenderModule() = default;
RenderModule::~RenderModule() { backend_.reset(); }

RenderModule& RenderModule::Get() { return Engine::Get().Module<RenderModule>(); }

void RenderModule::Start() {
    if (started_) return;
    started_ = true;
    const EngineOptions& o = Engine::Get().options();
    if (!o.headless) {
        backend_ = MakeGles3Backend();
        // Init reports failure as text and an empty string means success; without a window the
        // start-up is abandoned by throwing.
        if (std::string err = backend_->Init(o); !err.empty()) throw std::runtime_error(err);
    } else {
        backend_ = MakeNullBackend(o);
        backend_->Init(o);
    }
    int w = 0, h = 0;
    backend_->DrawableSize(w, h);
    Screen::Set(w, h);
    Screen::SetSafeArea(o.safeAreaGiven ? Vec4(o.safeArea[0], o.safeArea[1], o.safeArea[2], o.safeArea[3]) : Vec4(0));
}

// Also true before Start, when there is no backend yet.
bool RenderModule::headless() const { return !backend_ || !backend_->hasGL(); }
bool RenderModule::hasGL() const { return backend_ && backend_->hasGL(); }
std::string RenderModule::glDescription() const { return backend_ ? backend_->description() : std::string(); }

void RenderModule::PollInput() {
    if (!backend_) return;
    bool close = false;
    backend_->PumpEvents(close);
    // Only ever set here, so a close request survives later polls that report none.
    if (close) closeRequested_ = true;
    int w = 0, h = 0;
    backend_->DrawableSize(w, h);
    // A zero-sized drawable is ignored and the last usable size stays in force.
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::Set(w, h);
}

void RenderModule::Register(Renderer* r) {
    // Registering twice has no effect. The list holds plain pointers, so a renderer must be
    // unregistered before it is destroyed.
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end()) renderers_.push_back(r);
}
void RenderModule::Unregister(Renderer* r) { std::erase(renderers_, r); }

void RenderModule::AfterLateUpdate() { UpdateVisibility(); }

void RenderModule::UpdateVisibility() {
    const auto& cams = Camera::allCameras();
    // Handlers may destroy or add renderers: work on handles of a snapshot.
    std::vector<Ref<Renderer>> gone;
    // This pass only updates flags and collects handles. Handlers run in the second loop, because
    // one that enables or disables a renderer changes renderers_ and would break this iteration.
    for (Renderer* r : renderers_) {
        bool vis = false;
        if (r->drawnMesh()) {
            Bounds b = r->bounds();
            for (Camera* c : cams)
                if (c->IsVisible(b)) { vis = true; break; }
        }
        // Fires only on the change from visible to hidden; on the next frame visible_ is already
        // false, so there is no repeat.
        if (r->visible_ && !vis) gone.push_back(Ref<Renderer>(r));
        r->visible_ = vis;
        if (vis) r->everVisible_ = true;
    }
    for (auto& ref : gone) {
        Renderer* r = ref.get();
        // An earlier handler may have destroyed this renderer.
        if (!r) continue;
        std::vector<Ref<Component>> comps;
        // The components are copied as handles for the same reason: a handler may add or remove
        // some while the loop runs.
        for (auto& c : r->gameObject().components()) comps.push_back(Ref<Component>(c.get()));
        for (auto& c : comps)
            if (Component* p = c.get()) p->OnBecameInvisible();
    }
}

namespace {
const Material& DefaultMaterial() {
    static Material m;
    return m;
}
}  // namespace

void RenderModule::Draw() {
    if (!backend_) return;
    stats_ = {};
    Engine& eng = Engine::Get();
    const EngineOptions& o = eng.options();
    // Frame settings below 1 are treated as frame 1.
    bool shotNow = !o.screenshotFile.empty() && eng.frameCount() == uint64_t(std::max(o.screenshotFrame, 1));
    if (!backend_->hasGL()) {
        if (shotNow) {
            Log::Error("screenshot " + o.screenshotFile + ": screenshots need a window (not --headless)");
            eng.RequestQuit();
        }
        return;
    }

    FrameData f;
    f.width = Screen::width();
    f.height = Screen::height();
    f.background = Color(0.1f, 0.1f, 0.12f, 1);
    // Passed by pointer, so ui_ has to stay filled until Render returns; EndFrame empties it.
    f.ui = &ui_;
    f.lightDirection = Normalized(lightDirection);
    f.lightColor = lightColor;
    f.ambientColor = ambientColor;

    // Blob shadows: each visible caster gets a soft disc on the top of the highest non-caster
    // below its centre.
    struct Caster { Bounds b; };
    std::vector<Bounds> casters, grounds;
    // Runs parallel to renderers_ and is shared by every camera below. Entries without a mesh stay
    // empty and are skipped there too.
    std::vector<Bounds> allBounds(renderers_.size());
    for (size_t i = 0; i < renderers_.size(); ++i) {
        Renderer* r = renderers_[i];
        if (!r->drawnMesh()) continue;
        allBounds[i] = r->bounds();
        if (r->castShadow_) casters.push_back(allBounds[i]);
        else if (!r->material() || !r->material()->transparent) grounds.push_back(allBounds[i]);
    }
    std::vector<ShadowBlob> blobs;
    for (const Bounds& cb : casters) {
        Vec3 c = cb.center();
        // The very low start value means "no ground found". A ground counts when the caster's
        // centre lies over it and its top is at most 0.3 above the caster's underside, so slightly
        // sunken objects keep their shadow.
        float best = -1e30f;
        for (const Bounds& g : grounds)
            if (c.x >= g.min.x && c.x <= g.max.x && c.z >= g.min.z && c.z <= g.max.z && g.max.y <= cb.min.y + 0.3f)
                best = std::max(best, g.max.y);
        if (best < -1e29f) continue;
        float height = std::max(0.0f, cb.min.y - best);
        // The shadow fades with height: 1 unit above the ground leaves 75% of shadowOpacity, and
        // at 4 units it is gone.
        float op = shadowOpacity * std::clamp(1.0f - height / 4.0f, 0.0f, 1.0f);
        if (op <= 0.01f) continue;
        Vec3 e = cb.extents();
        // The disc is lifted by 0.02 so that it does not flicker against the ground surface.
        blobs.push_back({Vec3(c.x, best + 0.02f, c.z), Vec2(e.x, e.z) * 1.15f, op});
    }

    const auto& cams = Camera::allCameras();
    bool first = true;
    for (Camera* cam : cams) {
        CameraPass pass;
        pass.view = cam->viewMatrix();
        pass.proj = cam->projectionMatrix();
        const Transform& ct = cam->transform();
        pass.position = ct.position();
        pass.right = ct.right();
        pass.up = ct.up();
        pass.clear = cam->clearColor;
        // Only the first camera clears the colour; later ones draw over its picture.
        pass.clearColor = first;
        first = false;
        Vec3 fwd = ct.forward();
        for (size_t i = 0; i < renderers_.size(); ++i) {
            Renderer* r = renderers_[i];
            const Mesh* mesh = r->drawnMesh();
            if (!mesh || mesh->indices.empty()) continue;
            // Tested again per camera, since visible_ only says that some camera sees the
            // renderer. The counters add up over cameras, so one mesh seen by two counts twice.
            if (!cam->IsVisible(allBounds[i])) { ++stats_.meshesCulled; continue; }
            ++stats_.meshesDrawn;
            Mat4 model = r->drawMatrix();
            // Distance along the view direction, not straight-line distance; all submeshes of a
            // renderer share it.
            float depth = glm::dot(allBounds[i].center() - pass.position, fwd);
            for (size_t s = 0; s < mesh->submeshCount(); ++s) {
                Mesh::SubMesh sm = mesh->submesh(s);
                if (sm.indexCount == 0) continue;
                const Material* mat = nullptr;
                // The last material serves any extra submeshes: with 2 materials, submesh 3 uses
                // entry 1. A null entry falls back to the mesh's own material, then to the
                // default.
                if (!r->materials_.empty()) mat = r->materials_[std::min(s, r->materials_.size() - 1)].get();
                if (!mat) mat = mesh->fileMaterial(s);
                if (!mat) mat = &DefaultMaterial();
                DrawItem d{mesh, mat, sm.firstIndex, sm.indexCount, model, r->tint_, depth};
                bool transparent = mat->transparent || r->tint_.a < 0.999f || mat->baseColor.a < 0.999f;
                (transparent ? pass.transparent : pass.opaque).push_back(d);
                stats_.triangles += int(sm.indexCount / 3);
            }
        }
        // Near to far, so the depth test can reject hidden surfaces early.
        std::sort(pass.opaque.begin(), pass.opaque.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.sortDepth < b.sortDepth; });
        // Far to near, as blending needs. The stable sort keeps submeshes of equal depth in
        // submission order, so they do not swap between frames.
        std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.sortDepth > b.sortDepth; });
        for (const ShadowBlob& sb : blobs) {
            Bounds b({sb.center.x - sb.radius.x, sb.center.y - 0.05f, sb.center.z - sb.radius.y},
                     {sb.center.x + sb.radius.x, sb.center.y + 0.05f, sb.center.z + sb.radius.y});
            if (cam->IsVisible(b)) pass.shadows.push_back(sb);
        }
        pass.billboards.reserve(billboards_.size());
        // The margin keeps a billboard whose centre is behind the near plane but whose edge may
        // still show: with nearClip 0.3 and size 1, depths above -0.7 pass.
        for (const Billboard& bb : billboards_)
            if (glm::dot(bb.position - pass.position, fwd) > cam->nearClip - bb.size) pass.billboards.push_back(bb);
        std::sort(pass.billboards.begin(), pass.billboards.end(), [&](const Billboard& a, const Billboard& b) {
            return glm::dot(a.position - pass.position, fwd) > glm::dot(b.position - pass.position, fwd);
        });
        stats_.billboards += int(pass.billboards.size());
        f.passes.push_back(std::move(pass));
    }
    stats_.uiCommands = int(ui_.commands().size());
    backend_->Render(f, stats_);
    // The read-back comes before Present, because the back buffer's contents are not guaranteed
    // after a swap.
    if (shotNow || captureRequested_) {
        captureRequested_ = false;
        // Alpha is forced to opaque, since blending can leave other values that would make the
        // saved picture see-through. A failed read empties the capture, so ReadPixels reports
        // false instead of returning an older frame.
        if (backend_->ReadPixels(capture_, captureW_, captureH_))
            for (size_t i = 3; i < capture_.size(); i += 4) capture_[i] = 255;
        else
            capture_.clear();
    }
    if (shotNow) {
        std::string err = WriteScreenshot(o.screenshotFile);
        if (!err.empty()) Log::Error(err);
        else Log::Info("screenshot written to " + o.screenshotFile);
        eng.RequestQuit();
    }
    backend_->Present();
}

void RenderModule::EndFrame() {
    // The UI list and billboards last one frame and must be submitted again for the next.
    ui_.Clear();
    billboards_.clear();
}

bool RenderModule::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const {
    // Returns the last stored capture and reads nothing from the backend; on false the outputs are
    // left untouched.
    if (capture_.empty()) return false;
    rgba = capture_;
    w = captureW_;
    h = captureH_;
    return true;
}

std::string RenderModule::WriteScreenshot(const std::string& file) const {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!ReadPixels(px, w, h)) return "screenshot " + file + ": no captured frame (headless run, or nothing drawn yet)";
    stbi_write_force_png_filter = 0;  // same pixels, less than half the time
    if (!stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4))
        return "screenshot " + file + ": cannot write the file";
    return {};
}

void RenderModule::SimulateContextLoss() {
    if (backend_) backend_->LoseContext();
}

namespace {
// An exception from Start passes through to whoever runs the boot hooks.
void StartRendering(Engine& e) { e.Module<RenderModule>().Start(); }
}  // namespace
PF_BOOT_HOOK(render, 10, &StartRendering);

}  // namespace pf
