// GL names of meshes and textures freed on the CPU side, queued for the renderer to delete on the
// GL thread at its next frame (names from an older context are simply dropped).
#pragma once
#include <cstdint>
#include <vector>

namespace pf::GpuTrash {

struct Item {
    enum Kind { kTexture, kBuffer, kVertexArray } kind;
    uint32_t handle;
    uint32_t generation;
};

void Texture(uint32_t handle, uint32_t generation);
void Buffer(uint32_t handle, uint32_t generation);
void VertexArray(uint32_t handle, uint32_t generation);
// Moves the queued items into `out` (replacing what it held); the two lists trade their room, so
// emptying the queue every frame allocates nothing once both have grown.
void Take(std::vector<Item>& out);

}  // namespace pf::GpuTrash
