// What one GL context holds of the GLES 3 backend's own objects: the programs and their
// uniforms, the plain white texture, the sprite atlas's copy and the sprite vertex buffers. The
// page draws the scene in a context of its own (its scene canvas), so a backend may have two.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/gl_programs.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_batch.h"

namespace pf {

inline constexpr int kStreamSlots = 3;  // frames whose sprite vertices may still be in flight

// The sprite vertex buffers are taken in turn: a slot is written only kStreamSlots frames after
// it was drawn from, and by nothing but UploadSprites. A lost context empties the device (Reset);
// a mesh or texture stamped with another `generation` uploads again; nothing but the backend may
// delete what a device names.
struct GlDevice {
    struct StreamSlot {
        GLuint vao = 0, vbo = 0;
        size_t room = 0;  // bytes of the vertex buffer's storage
    };
    GlPrograms programs;
    GLint uMVP = -1, uNormalMat = -1, uColor = -1, uUnlit = -1, uLightDir = -1, uLightColor = -1, uAmbient = -1;
    GLint uSpriteMVP = -1;
    GLuint whiteTex = 0, spriteAtlas = 0;
    StreamSlot slots[kStreamSlots];
    uint32_t generation = 0;

    // Everything above for the current context, whose shaders take `header` as their first line;
    // an error text or "".
    std::string Create(const std::string& header);
    // Deletes it all in the current context, then forgets it.
    void Destroy();
    // Forgets the names without deleting them (their context is gone).
    void Reset();
    // The atlas's new blocks into this device's atlas (the atlas keeps them until DoneBlocks), and
    // `vertices` into stream slot `slot`.
    void UploadSprites(const SpriteAtlas& atlas, const std::vector<SpriteVertex>& vertices, int slot);
};

// The picture the scene is drawn into when it is drawn smaller than the screen, and its depth
// buffer: kept while its size holds (a new size makes it anew; a lost context forgets it, Reset);
// nothing but the backend may draw into it or delete it.
class GlSceneTarget {
public:
    // Binds it, made anew at w x h when its size changed; false (nothing bound) when the driver
    // would not take it.
    bool Bind(int w, int h);
    void Delete();
    void Reset() { *this = {}; }
    GLuint color() const { return color_; }

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int w_ = 0, h_ = 0;
};

// A w x h RGBA8 texture of the current context (px may be null).
GLuint MakeGlTexture(int w, int h, const uint8_t* px, bool linear, bool repeat);
// The waiting blocks of a picture made in blocks into `texture`, or into a new texture of its
// colour when `texture` is 0; returns the texture.
GLuint SendBlocks(const Texture& t, GLuint texture);

}  // namespace pf
