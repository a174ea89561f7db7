// Static level geometry merged into one mesh per material (see static_batches.h).
#include "engine/render/static_batches.h"

#include <algorithm>

#include "engine/physics.h"

namespace pf {

const Material& MaterialFor(const Renderer& r, const Mesh& m, size_t s) {
    static const Material kDefault;
    const auto& mats = r.materials();
    const Material* mat = nullptr;
    if (!mats.empty()) mat = mats[std::min(s, mats.size() - 1)].get();
    if (!mat) mat = m.fileMaterial(s);
    return mat ? *mat : kDefault;
}

namespace {
bool Opaque(const Material& m) { return !m.transparent && m.baseColor.a >= 0.999f; }
}  // namespace

bool StaticBatches::Eligible(const Renderer& r) {
    if (!dynamic_cast<const MeshRenderer*>(&r)) return false;
    const Mesh* m = r.drawnMesh();
    if (!m || m->indices.empty() || r.color() != Color(1, 1, 1, 1)) return false;
    for (size_t s = 0; s < m->submeshCount(); ++s)
        if (!Opaque(MaterialFor(r, *m, s))) return false;
    for (const Transform* t = &r.transform(); t; t = t->parent())
        if (t->gameObject().GetComponent<Rigidbody>()) return false;
    return true;
}

void StaticBatches::Update(const std::vector<Renderer*>& renderers, uint64_t frame) {
    for (Renderer* r : renderers) {
        const Transform& t = r->drawTransform();
        const Mesh* m = r->drawnMesh();
        uint32_t meshVersion = m ? m->version() : 0;
        bool moved = &t != r->stillTransform_ || t.worldStamp() != r->stillStamp_;
        if (moved || r->drawChanges_ != r->stillChanges_ || meshVersion != r->stillMeshVersion_) {
            if (r->batched_) {
                r->batched_ = false;
                r->movedAway_ = r->movedAway_ || moved;
                dirty_ = true;
            }
            r->stillTransform_ = &t;
            r->stillStamp_ = t.worldStamp();
            r->stillChanges_ = r->drawChanges_;
            r->stillMeshVersion_ = meshVersion;
            r->stillSince_ = frame;
            r->stillChecked_ = false;
            continue;
        }
        if (r->batched_ || r->movedAway_ || r->stillChecked_ || frame - r->stillSince_ < kStillFrames) continue;
        r->stillChecked_ = true;
        if (Eligible(*r)) {
            r->batched_ = true;
            dirty_ = true;
        }
    }
    // A shared material turned transparent: its batch goes back to single draws. (Checked only
    // while no member has left: every material of a batch then still has a renderer using it.)
    for (const Batch& b : batches_)
        if (!dirty_ && b.members > 0 && !Opaque(*b.material)) dirty_ = true;
    if (dirty_) Build(renderers);
}

void StaticBatches::Forget(Renderer& r) {
    if (!r.batched_) return;
    r.batched_ = false;
    dirty_ = true;
}

StaticBatches::Batch& StaticBatches::BatchFor(const Material* m) {
    for (Batch& b : batches_)
        if (b.material == m) return b;
    batches_.emplace_back();
    Batch& b = batches_.back();
    b.material = m;
    b.mesh = std::make_unique<Mesh>();
    return b;
}

// NOTE: rebuilding reuses each material's mesh (its arrays keep their room), so a batch rebuilt
// after a prop breaks costs copying, not a new upload object.
void StaticBatches::Build(const std::vector<Renderer*>& renderers) {
    dirty_ = false;
    ++builds_;
    for (Batch& b : batches_) {
        Mesh& m = *b.mesh;
        m.positions.clear();
        m.normals.clear();
        m.colors.clear();
        m.uvs.clear();
        m.indices.clear();
        m.bounds = Bounds();
        b.members = 0;
    }
    for (Renderer* r : renderers) {
        if (!r->batched_) continue;
        const Mesh* mesh = r->drawnMesh();
        bool opaque = mesh != nullptr;
        for (size_t s = 0; opaque && s < mesh->submeshCount(); ++s) opaque = Opaque(MaterialFor(*r, *mesh, s));
        if (!opaque) {
            r->batched_ = false;  // a material of it turned transparent
            continue;
        }
        Mat4 model = r->drawTransform().localToWorld();
        Bounds box = r->bounds();
        for (size_t s = 0; s < mesh->submeshCount(); ++s) {
            Mesh::SubMesh sm = mesh->submesh(s);
            if (sm.indexCount == 0) continue;
            Batch& b = BatchFor(&MaterialFor(*r, *mesh, s));
            Append(*b.mesh, *mesh, sm, model);
            b.mesh->bounds.Encapsulate(box);
            ++b.members;
        }
    }
    for (Batch& b : batches_) b.mesh->MarkChanged();
}

// Copies one submesh into a batch in world space: positions by the model matrix, normals by its
// normal matrix (as the shader would), and the triangle winding turned over for mirrored objects
// (a batch is drawn with the identity matrix).
void StaticBatches::Append(Mesh& out, const Mesh& m, Mesh::SubMesh sm, const Mat4& model) {
    uint32_t lo = ~0u, hi = 0;
    for (uint32_t k = 0; k < sm.indexCount; ++k) {
        uint32_t v = m.indices[sm.firstIndex + k];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (hi >= m.positions.size()) return;  // a broken mesh draws nothing here either
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
    bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    uint32_t base = static_cast<uint32_t>(out.positions.size());
    for (uint32_t v = lo; v <= hi; ++v) {
        out.positions.push_back(Vec3(model * Vec4(m.positions[v], 1)));
        out.normals.push_back(normalMat * (v < m.normals.size() ? m.normals[v] : Vec3(0, 1, 0)));
        out.colors.push_back(v < m.colors.size() ? m.colors[v] : Vec4(1));
        out.uvs.push_back(v < m.uvs.size() ? m.uvs[v] : Vec2(0));
    }
    for (uint32_t k = 0; k + 2 < sm.indexCount; k += 3) {
        const uint32_t* tri = &m.indices[sm.firstIndex + k];
        uint32_t a = tri[0] - lo + base, b = tri[1] - lo + base, c = tri[2] - lo + base;
        out.indices.push_back(a);
        out.indices.push_back(mirrored ? c : b);
        out.indices.push_back(mirrored ? b : c);
    }
}

}  // namespace pf
