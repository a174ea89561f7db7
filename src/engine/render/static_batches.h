// Static level geometry (floor tiles, walls, props that never move) merged into one world-space
// mesh per material, so that it costs a handful of draw calls. Only the drawing is batched:
// visibility, bounds and shadows still see every renderer on its own, so a run with a window
// decides exactly what a headless run decides.
//
// A renderer is static once it is a plain MeshRenderer with opaque materials and no tint, with no
// Rigidbody on its object or above, whose transform (and parents), mesh and materials have stayed
// the same for kStillFrames drawn frames. It leaves its batch, and the batch is built again, the
// frame it moves, changes, is disabled, deactivated or destroyed; one that left by moving never
// joins again (code moves it). Not here: drawing (the backend draws a batch like any mesh).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render.h"

namespace pf {

class StaticBatches {
public:
    // Drawn frames a renderer must stay unchanged before it joins a batch.
    static constexpr uint64_t kStillFrames = 30;

    struct Batch {
        const Material* material = nullptr;
        std::unique_ptr<Mesh> mesh;  // world space; bounds = the members' world boxes
        int members = 0;
    };

    // Brings the batches up to date for a frame: renderers that moved or changed leave, renderers
    // still for long enough join, and batches whose members changed are built again.
    void Update(const std::vector<Renderer*>& renderers, uint64_t frame);
    // A renderer leaves the drawing list (disabled, deactivated or destroyed).
    void Forget(Renderer& r);
    const std::vector<Batch>& batches() const { return batches_; }
    // How many times the batches were built (for tests and measurements).
    int builds() const { return builds_; }

private:
    static bool Eligible(const Renderer& r);
    void Build(const std::vector<Renderer*>& renderers);
    Batch& BatchFor(const Material* m);
    static void Append(Mesh& out, const Mesh& m, Mesh::SubMesh sm, const Mat4& model);

    std::vector<Batch> batches_;
    bool dirty_ = false;
    int builds_ = 0;
};

// The material a renderer draws submesh s with: its own (the last one for later submeshes), else
// the model file's, else plain white.
const Material& MaterialFor(const Renderer& r, const Mesh& m, size_t s);

}  // namespace pf
