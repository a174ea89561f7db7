// The render front end: renderer components, the UI drawing list, visibility, culling, sorting
// and blob shadows, and the start-up hook that opens the window. What it hands to a backend is a
// plain list of draws per camera (see backend.h). Static level geometry is merged in
// static_batches.cpp; the backends draw.
#include <stb/stb_image_write.h>

#ifdef __EMSCRIPTEN__
#include "engine/web/page.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/render/backend.h"
#include "engine/render/gpu_trash.h"
#include "engine/render/render_scale.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/static_batches.h"

namespace pf {

// ---- GPU trash --------------------------------------------------------------------------------

namespace GpuTrash {
namespace {
std::mutex g_mu;
std::vector<Item> g_items;
void Push(Item::Kind k, uint32_t h, uint32_t g) {
    std::lock_guard lock(g_mu);
    g_items.push_back({k, h, g});
}
}  // namespace
void Texture(uint32_t h, uint32_t g) { Push(Item::kTexture, h, g); }
void Buffer(uint32_t h, uint32_t g) { Push(Item::kBuffer, h, g); }
void VertexArray(uint32_t h, uint32_t g) { Push(Item::kVertexArray, h, g); }
void Take(std::vector<Item>& out) {
    out.clear();
    std::lock_guard lock(g_mu);
    out.swap(g_items);
}
}  // namespace GpuTrash

// ---- renderers --------------------------------------------------------------------------------

void Renderer::SetMaterials(const std::vector<const Material*>& m) {
    materials_.clear();
    for (auto* p : m) materials_.push_back(AssetRef<Material>(p));
    ++drawChanges_;
}

Mat4 Renderer::drawMatrix() const { return drawTransform().localToWorld(); }

Bounds Renderer::bounds() const {
    const Mesh* m = drawnMesh();
    if (!m) return {};
    const Transform& t = drawTransform();
    bool same = &t == boundsTransform_ && t.worldStamp() == boundsStamp_ && m == boundsMesh_ &&
                m->bounds.min == boundsLocal_.min && m->bounds.max == boundsLocal_.max;
    if (!same) {
        boundsWorld_ = m->bounds.Transformed(t.localToWorld());
        boundsLocal_ = m->bounds;
        boundsTransform_ = &t;
        boundsStamp_ = t.worldStamp();
        boundsMesh_ = m;
    }
    return boundsWorld_;
}

bool Renderer::isVisible() const {
    if (!registered_ || !Engine::Running()) return false;
    return RenderModule::Get().Sees(const_cast<Renderer&>(*this));
}

void Renderer::OnEnable() {
    RenderModule::Get().Register(this);
    registered_ = true;
}
void Renderer::OnDisable() {
    if (Engine::Running())
        if (auto* rm = Engine::Get().FindModule<RenderModule>()) rm->Unregister(this);
    registered_ = false;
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
    static const uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
    AddTriangles(tex, corners, 4, kIdx, 6);
}

void UiDrawList::AddTriangles(const Texture* tex, const UiVertex* verts, size_t nverts, const uint16_t* idx,
                              size_t nidx) {
    if (nverts == 0 || nidx == 0) return;
    CommandFor(tex, uint32_t(nidx));
    uint32_t base = uint32_t(verts_.size());
    verts_.insert(verts_.end(), verts, verts + nverts);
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
    clipped_ = false;
}

// ---- the module -------------------------------------------------------------------------------

// What the module keeps from frame to frame so that a steady frame allocates nothing.
struct RenderModule::Scratch {
    std::vector<Frustum> frusta, lastFrusta;
    uint64_t view = 0;  // bumped whenever the cameras' frusta differ from the frame before
    uint64_t pass = 0;  // visibility passes so far
    std::vector<Ref<Renderer>> gone;
    std::vector<Ref<Component>> receivers;
    std::vector<Bounds> bounds;  // per renderer, this frame
    std::vector<Bounds> casters, grounds;
    std::vector<ShadowBlob> blobs;
    FrameData frame;
    StaticBatches statics;
    RenderScale scale;
    size_t room = 0;  // renderers the lists keep room for (KeepRoom)
    std::chrono::steady_clock::time_point lastDraw{};  // when the last frame was drawn, to time the next
};

RenderModule::RenderModule() : scratch_(std::make_unique<Scratch>()) {}
RenderModule::~RenderModule() { backend_.reset(); }
const StaticBatches& RenderModule::staticBatches() const { return scratch_->statics; }

RenderModule& RenderModule::Get() { return Engine::Get().Module<RenderModule>(); }

void RenderModule::Start() {
    if (started_) return;
    started_ = true;
    const EngineOptions& o = Engine::Get().options();
    screenshotWritten_ = o.screenshotFile.empty();  // a shot asked for counts once it is on disk
    if (!o.headless) {
        // The window opens while the first scene loads; until then the screen is the size asked for.
        backend_ = MakeGles3Backend();
        if (std::string err = backend_->Init(o); !err.empty()) throw WindowError(err);
        opening_ = true;
        Screen::Set(o.windowWidth, o.windowHeight);
    } else {
        backend_ = MakeNullBackend(o);
        backend_->Init(o);
        int w = 0, h = 0;
        backend_->DrawableSize(w, h);
        Screen::Set(w, h);
    }
    Screen::SetSafeArea(o.safeAreaGiven ? Vec4(o.safeArea[0], o.safeArea[1], o.safeArea[2], o.safeArea[3]) : Vec4(0));
#ifdef __EMSCRIPTEN__
    if (!o.headless) web::ApplySafeArea();  // the phone's notch and corners, from the page
#endif
}

void RenderModule::WaitForWindow() const {
    if (!opening_) return;
    opening_ = false;
    if (std::string err = backend_->Finish(); !err.empty()) throw WindowError(err);
    int w = 0, h = 0;
    backend_->DrawableSize(w, h);
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::Set(w, h);
}

bool RenderModule::headless() const { return !hasGL(); }
bool RenderModule::drawing() const {
    // A window still opening will draw: no need to wait for it here.
    return opening_ || (backend_ && backend_->hasGL()) || Engine::Get().options().drawHeadless;
}
bool RenderModule::hasGL() const {
    WaitForWindow();
    return backend_ && backend_->hasGL();
}
std::string RenderModule::glDescription() const {
    WaitForWindow();
    return backend_ ? backend_->description() : std::string();
}

std::string RenderModule::glProgramCache() const {
    WaitForWindow();
    return backend_ ? backend_->programCache() : std::string();
}

void RenderModule::PollInput() {
    if (!backend_ || opening_) return;  // no window events before the window
    bool close = false;
    backend_->PumpEvents(close);
    if (close) closeRequested_ = true;
    int w = 0, h = 0;
    backend_->DrawableSize(w, h);
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::Set(w, h);
}

void RenderModule::Register(Renderer* r) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end()) renderers_.push_back(r);
}
void RenderModule::Unregister(Renderer* r) {
    std::erase(renderers_, r);
    scratch_->statics.Forget(*r);
}

void RenderModule::KeepRoom(size_t extra) {
    // Renderers copied during play, and pieces going out of sight, find room in the lists.
    size_t room = renderers_.size() + extra;
    if (renderers_.capacity() < room) renderers_.reserve(room);
    if (scratch_->gone.capacity() < room) scratch_->gone.reserve(room);
    if (scratch_->receivers.capacity() < 64) scratch_->receivers.reserve(64);
    // Every renderer has a box each drawn frame, and may cast or catch a shadow.
    for (auto* boxes : {&scratch_->bounds, &scratch_->casters, &scratch_->grounds})
        if (boxes->capacity() < room) boxes->reserve(room);
    if (scratch_->blobs.capacity() < room) scratch_->blobs.reserve(room);
    scratch_->room = room;
    // A burst of particles as large as the sprite batch keeps room for.
    if (billboards_.capacity() < SpriteBatch::kRoom) billboards_.reserve(SpriteBatch::kRoom);
}

void RenderModule::AfterLateUpdate() { UpdateVisibility(); }

namespace {
bool SameBox(const Bounds& a, const Bounds& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

bool RenderModule::Sees(Renderer& r) {
    Scratch& s = *scratch_;
    if (!r.drawnMesh()) return false;
    Bounds b = r.bounds();
    // A box that stays where it was under cameras that stay where they were is not tested again.
    if (r.testedView_ == s.view && SameBox(b, r.testedBox_)) return r.testedVisible_;
    bool vis = false;
    for (const Frustum& f : s.lastFrusta)
        if (f.Intersects(b)) {
            vis = true;
            break;
        }
    r.testedBox_ = b;
    r.testedView_ = s.view;
    r.testedVisible_ = vis;
    return vis;
}

// NOTE: the same in headless and windowed runs (nothing here depends on the backend), so that a
// replay removes the same loose pieces either way. Only renderers whose object hears
// OnBecameInvisible are looked at every pass: for the others nothing depends on the answer until
// isVisible() asks, and that works it out then.
void RenderModule::UpdateVisibility() {
    Scratch& s = *scratch_;
    ++s.pass;
    s.frusta.clear();
    for (Camera* c : Camera::allCameras()) s.frusta.push_back(c->frustum());
    if (s.view == 0 || s.frusta.size() != s.lastFrusta.size() ||
        (!s.frusta.empty() && std::memcmp(s.frusta.data(), s.lastFrusta.data(), s.frusta.size() * sizeof(Frustum)) != 0)) {
        ++s.view;
        s.lastFrusta.assign(s.frusta.begin(), s.frusta.end());
    }
    // Handlers may destroy or add renderers: work on handles of a snapshot.
    s.gone.clear();
    for (Renderer* r : renderers_) {
        if (!r->gameObject().hearsInvisible()) continue;  // enabled or not, all its components are told
        // A renderer that was not looked at in the pass before (it began to hear it since) was
        // not seen then.
        bool was = r->visible_ && r->visiblePass_ + 1 == s.pass;
        bool vis = Sees(*r);
        if (was && !vis) s.gone.push_back(Ref<Renderer>(r));
        r->visible_ = vis;
        r->visiblePass_ = s.pass;
    }
    for (size_t k = 0; k < s.gone.size(); ++k) {
        Renderer* r = s.gone[k].get();
        if (!r) continue;
        s.receivers.clear();
        for (auto& c : r->gameObject().components()) s.receivers.push_back(Ref<Component>(c.get()));
        for (auto& c : s.receivers)
            if (Component* p = c.get()) p->OnBecameInvisible();
    }
}

void RenderModule::Draw() {
    if (!backend_) return;
    if (opening_) {
        int w = Screen::width(), h = Screen::height();
        WaitForWindow();
        // A drawable of another size than the window asked for (a scaled desktop): this frame
        // was laid out for the wrong screen, so it is not shown; the next one is.
        if (w != Screen::width() || h != Screen::height()) return;
    }
    stats_ = {};
    Engine& eng = Engine::Get();
    const EngineOptions& o = eng.options();
    bool shotNow = !o.screenshotFile.empty() && eng.frameCount() == uint64_t(std::max(o.screenshotFrame, 1));
    if (!backend_->hasGL()) {
        if (shotNow) {
            Log::Error("screenshot " + o.screenshotFile + ": screenshots need a window (not --headless)");
            eng.RequestQuit();
            return;
        }
        if (!o.drawHeadless) return;
    }
    Scratch& s = *scratch_;
    s.statics.Update(renderers_, eng.frameCount());
    FrameData& f = s.frame;
    f.width = Screen::width();
    f.height = Screen::height();
    f.sceneScale = SceneScale();
    f.background = Color(0.1f, 0.1f, 0.12f, 1);
    f.ui = &ui_;
    f.lightDirection = Normalized(lightDirection);
    f.lightColor = lightColor;
    f.ambientColor = ambientColor;
    CollectBounds();
    BuildShadows();
    const auto& cams = Camera::allCameras();
    f.passes.resize(cams.size());
    for (size_t i = 0; i < cams.size(); ++i) BuildPass(*cams[i], i == 0, f.passes[i]);
    stats_.uiCommands = int(ui_.commands().size());
    backend_->Render(f, stats_);
    FinishFrame(shotNow);
}

// What share of the screen the 3D scene is drawn at this frame: as asked, or (automatic) what
// the time of the frames before allows. A screenshot is drawn at the scale asked, never automatic.
float RenderModule::SceneScale() {
    const EngineOptions& o = Engine::Get().options();
    Scratch& s = *scratch_;
    const bool frameCanShrink = backend_->FrameCanShrink();
    if (o.renderScaleAuto && o.screenshotFile.empty()) s.scale.SetAuto(backend_->PixelRatio(), frameCanShrink);
    else s.scale.SetFixed(o.renderScale);
    const auto now = std::chrono::steady_clock::now();
    double seconds = s.lastDraw == decltype(now){} ? 0 : std::chrono::duration<double>(now - s.lastDraw).count();
    s.lastDraw = now;
#ifdef __EMSCRIPTEN__
    if (const double given = web::FrameSecondsGiven(); given >= 0) seconds = given;
#endif
    const float scale = s.scale.Frame(seconds);
#ifdef __EMSCRIPTEN__
    web::SceneScaleChanged(scale, s.scale.frame());
#endif
    return scale;
}

// Every renderer's world box for this frame, and the boxes that cast and catch blob shadows.
void RenderModule::CollectBounds() {
    Scratch& s = *scratch_;
    s.bounds.resize(renderers_.size());  // grows by doubling, where assign would take the exact size
    std::fill(s.bounds.begin(), s.bounds.end(), Bounds());
    s.casters.clear();
    s.grounds.clear();
    for (size_t i = 0; i < renderers_.size(); ++i) {
        Renderer* r = renderers_[i];
        if (!r->drawnMesh()) continue;
        s.bounds[i] = r->bounds();
        if (r->castShadow_) s.casters.push_back(s.bounds[i]);
        else if (!r->material() || !r->material()->transparent) s.grounds.push_back(s.bounds[i]);
    }
}

// Blob shadows: each caster gets a soft disc on the top of the highest non-caster below its centre.
void RenderModule::BuildShadows() {
    Scratch& s = *scratch_;
    s.blobs.clear();
    for (const Bounds& cb : s.casters) {
        Vec3 c = cb.center();
        float best = -1e30f;
        for (const Bounds& g : s.grounds)
            if (c.x >= g.min.x && c.x <= g.max.x && c.z >= g.min.z && c.z <= g.max.z && g.max.y <= cb.min.y + 0.3f)
                best = std::max(best, g.max.y);
        if (best < -1e29f) continue;
        float height = std::max(0.0f, cb.min.y - best);
        float op = shadowOpacity * std::clamp(1.0f - height / 4.0f, 0.0f, 1.0f);
        if (op <= 0.01f) continue;
        Vec3 e = cb.extents();
        s.blobs.push_back({Vec3(c.x, best + 0.02f, c.z), Vec2(e.x, e.z) * 1.15f, op});
    }
}

// What one camera draws: meshes culled by its frustum (opaque ones grouped by material,
// transparent ones back to front), the static batches, shadows and particles.
void RenderModule::BuildPass(const Camera& cam, bool first, CameraPass& pass) {
    pass.view = cam.viewMatrix();
    pass.proj = cam.projectionMatrix();
    const Transform& ct = cam.transform();
    pass.position = ct.position();
    pass.right = ct.right();
    pass.up = ct.up();
    pass.clear = cam.clearColor;
    pass.clearColor = first;
    pass.opaque.clear();
    pass.transparent.clear();
    pass.shadows.clear();
    pass.billboards.clear();
    // Room for a few submeshes of every renderer, its shadow, and every particle.
    const size_t room = scratch_->room;
    if (pass.opaque.capacity() < 2 * room) pass.opaque.reserve(2 * room);
    if (pass.transparent.capacity() < room) pass.transparent.reserve(room);
    if (pass.shadows.capacity() < room) pass.shadows.reserve(room);
    if (pass.billboards.capacity() < billboards_.capacity()) pass.billboards.reserve(billboards_.capacity());
    Frustum frustum = cam.frustum();
    Vec3 fwd = ct.forward();
    AddMeshDraws(frustum, fwd, pass);
    AddBatchDraws(frustum, fwd, pass);
    // Opaque draws grouped by material (fewer state changes), near to far within one; materials
    // go in their creation order, the same in every run.
    std::sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        uint64_t ma = a.material->Id(), mb = b.material->Id();
        return ma != mb ? ma < mb : a.sortDepth < b.sortDepth;
    });
    std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortDepth > b.sortDepth; });
    for (const ShadowBlob& sb : scratch_->blobs) {
        Bounds b({sb.center.x - sb.radius.x, sb.center.y - 0.05f, sb.center.z - sb.radius.y},
                 {sb.center.x + sb.radius.x, sb.center.y + 0.05f, sb.center.z + sb.radius.y});
        if (frustum.Intersects(b)) pass.shadows.push_back(sb);
    }
    for (const Billboard& bb : billboards_)
        if (glm::dot(bb.position - pass.position, fwd) > cam.nearClip - bb.size) pass.billboards.push_back(bb);
    std::sort(pass.billboards.begin(), pass.billboards.end(), [&](const Billboard& a, const Billboard& b) {
        return glm::dot(a.position - pass.position, fwd) > glm::dot(b.position - pass.position, fwd);
    });
    stats_.billboards += int(pass.billboards.size());
}

// Renderers not in a static batch, one draw per submesh.
void RenderModule::AddMeshDraws(const Frustum& frustum, const Vec3& fwd, CameraPass& pass) {
    const Scratch& s = *scratch_;
    for (size_t i = 0; i < renderers_.size(); ++i) {
        Renderer* r = renderers_[i];
        const Mesh* mesh = r->drawnMesh();
        if (!mesh || mesh->indices.empty() || r->batched_) continue;
        if (!frustum.Intersects(s.bounds[i])) {
            ++stats_.meshesCulled;
            continue;
        }
        ++stats_.meshesDrawn;
        Mat4 model = r->drawMatrix();
        float depth = glm::dot(s.bounds[i].center() - pass.position, fwd);
        for (size_t k = 0; k < mesh->submeshCount(); ++k) {
            Mesh::SubMesh sm = mesh->submesh(k);
            if (sm.indexCount == 0) continue;
            const Material* mat = &MaterialFor(*r, *mesh, k);
            DrawItem d{mesh, mat, sm.firstIndex, sm.indexCount, model, r->tint_, depth};
            bool transparent = mat->transparent || r->tint_.a < 0.999f || mat->baseColor.a < 0.999f;
            (transparent ? pass.transparent : pass.opaque).push_back(d);
            stats_.triangles += int(sm.indexCount / 3);
        }
    }
}

// One draw per static batch in view; its renderers count as drawn or culled with it.
void RenderModule::AddBatchDraws(const Frustum& frustum, const Vec3& fwd, CameraPass& pass) {
    for (const StaticBatches::Batch& b : scratch_->statics.batches()) {
        const Mesh& mesh = *b.mesh;
        if (b.members == 0 || mesh.indices.empty()) continue;
        if (!frustum.Intersects(mesh.bounds)) {
            stats_.meshesCulled += b.members;
            continue;
        }
        stats_.meshesDrawn += b.members;
        float depth = glm::dot(mesh.bounds.center() - pass.position, fwd);
        uint32_t count = uint32_t(mesh.indices.size());
        pass.opaque.push_back(DrawItem{&mesh, b.material, 0, count, Mat4(1), Color(1, 1, 1, 1), depth});
        stats_.triangles += int(count / 3);
    }
}

// Keeps a requested or scheduled capture, writes the screenshot of its frame, and presents.
void RenderModule::FinishFrame(bool shotNow) {
    const EngineOptions& o = Engine::Get().options();
    if (shotNow || captureRequested_) {
        captureRequested_ = false;
        if (backend_->ReadPixels(capture_, captureW_, captureH_))
            for (size_t i = 3; i < capture_.size(); i += 4) capture_[i] = 255;
        else
            capture_.clear();
    }
    if (shotNow) {
        std::string err = WriteScreenshot(o.screenshotFile);
        screenshotWritten_ = err.empty();
        if (!err.empty()) Log::Error(err);
        else Log::Info("screenshot written to " + o.screenshotFile);
        Engine::Get().RequestQuit();
    }
    backend_->Present();
}

void RenderModule::EndFrame() {
    ui_.Clear();
    billboards_.clear();
}

bool RenderModule::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const {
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

const FramePlan* RenderModule::framePlan() const { return backend_ ? backend_->plan() : nullptr; }

void RenderModule::SimulateContextLoss() {
    WaitForWindow();
    if (backend_) backend_->LoseContext();
    Texture::RedrawAllInBlocks();
}

namespace {
void StartRendering(Engine& e) { e.Module<RenderModule>().Start(); }
}  // namespace
PF_BOOT_HOOK(render, 10, &StartRendering);

}  // namespace pf
