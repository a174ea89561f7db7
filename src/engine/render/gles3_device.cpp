/*
 * Creates, fills and frees the OpenGL ES objects behind the drawing of meshes, sprites and an
 * off-screen scene. Create links the programs, looks up their uniforms and makes the textures and
 * vertex slots; it has to succeed before UploadSprites, which writes into that atlas and those
 * slots. Names set to 0 mean "not made": Destroy and Delete free the GL objects and then zero the
 * names through Reset, while Reset alone suits a context that is already lost. These calls change
 * the GL bindings and do not restore the earlier ones.
 */
#include "engine/render/gles3_device.h"

#include <algorithm>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pf {

// Leaves the new texture bound on the active texture unit, which SendBlocks relies on. With a null
// px the storage is allocated but its texels are undefined until written.
GLuint MakeGlTexture(int w, int h, const uint8_t* px, bool linear, bool repeat) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // Only level 0 exists, so the minifying filter must be one without mipmaps; GL's default one
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return t;
}

// A new texture is filled with the colour first and the blocks go over it, so texels that no block
// covers keep the fill.
GLuint SendBlocks(const Texture& t, GLuint texture) {
    if (!texture) {
        texture = MakeGlTexture(t.width(), t.height(), nullptr, t.linearFilter, t.repeat);
        // The colour goes in bands of rows, so that no whole copy is ever made on the CPU.
        constexpr int kBand = 16;
        // One band serves for the whole picture: at 100 x 40 it takes 100 * 16 * 4 = 6400 bytes
        // and is sent at y = 0, 16 and 32, the last time with only 8 rows.
        std::vector<uint8_t> band(size_t(t.width()) * kBand * 4);
        for (size_t i = 0; i < band.size(); i += 4) std::memcpy(&band[i], t.fill(), 4);
        for (int y = 0; y < t.height(); y += kBand)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, t.width(), std::min(kBand, t.height() - y), GL_RGBA,
                            GL_UNSIGNED_BYTE, band.data());
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const Texture::Block& b : t.blocks())
        glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y, b.w, b.h, GL_RGBA, GL_UNSIGNED_BYTE, t.blockPixels().data() + b.offset);
    return texture;
}

std::string GlDevice::Create(const std::string& header) {
    // On failure this returns before any texture or buffer is made.
    if (std::string err = programs.Build(header); !err.empty()) return err;
    // Once the programs are linked the compiler is not needed: Mesa's goes with its library of
    // built-in functions, megabytes, and the C library gives what they held back to the system
    // now, before the scene's pictures and meshes come to the GPU (a window's memory peaks
    // only later, so this lowers the peak itself).
    if (glReleaseShaderCompiler) glReleaseShaderCompiler();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const GLuint meshProg = programs.mesh, spriteProg = programs.sprite;
    uMVP = glGetUniformLocation(meshProg, "uMVP");
    uNormalMat = glGetUniformLocation(meshProg, "uNormalMat");
    uColor = glGetUniformLocation(meshProg, "uColor");
    uUnlit = glGetUniformLocation(meshProg, "uUnlit");
    uLightDir = glGetUniformLocation(meshProg, "uLightDir");
    uLightColor = glGetUniformLocation(meshProg, "uLightColor");
    uAmbient = glGetUniformLocation(meshProg, "uAmbient");
    glUseProgram(meshProg);
    // glUniform1i acts on the program in use, hence the glUseProgram before it. Both samplers read
    // texture unit 0.
    glUniform1i(glGetUniformLocation(meshProg, "uTex"), 0);
    uSpriteMVP = glGetUniformLocation(spriteProg, "uMVP");
    glUseProgram(spriteProg);
    glUniform1i(glGetUniformLocation(spriteProg, "uTex"), 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTex = MakeGlTexture(1, 1, white, false, true);
    spriteAtlas = MakeGlTexture(SpriteAtlas::kSize, SpriteAtlas::kSize, nullptr, true, false);
    // The frame's sprites (shadows, particles, the UI) go to the GPU in one vertex buffer, written
    // into storage kept from frame to frame (one of a few, taken in turn, so that a frame never
    // waits for the one before to finish drawing).
    for (StreamSlot& slot : slots) {
        glGenVertexArrays(1, &slot.vao);
        glGenBuffers(1, &slot.vbo);
        // No storage yet: a room of 0 makes the first non-empty UploadSprites allocate it.
        slot.room = 0;
        glBindVertexArray(slot.vao);
        // The buffer must be bound before the attribute pointers are set, since the vertex array
        // records it with them. UploadSprites can later give the same buffer name larger storage
        // without setting the pointers again.
        glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, x));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, u));
        glEnableVertexAttribArray(2);
        // Normalized, so a colour byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, r));
    }
    // Unbound so that later attribute calls do not alter the last slot.
    glBindVertexArray(0);
    return {};
}

void GlDevice::Destroy() {
    if (programs.mesh) glDeleteProgram(programs.mesh);
    if (programs.sprite) glDeleteProgram(programs.sprite);
    GLuint tex[2] = {whiteTex, spriteAtlas};
    glDeleteTextures(2, tex);
    for (StreamSlot& slot : slots) {
        glDeleteVertexArrays(1, &slot.vao);
        glDeleteBuffers(1, &slot.vbo);
    }
    Reset();
}

// Uniform locations and generation keep their values here; the next successful Create looks the
// locations up again.
void GlDevice::Reset() {
    programs.mesh = programs.sprite = 0;
    whiteTex = spriteAtlas = 0;
    for (StreamSlot& slot : slots) slot = {};
}

void GlDevice::UploadSprites(const SpriteAtlas& atlas, const std::vector<SpriteVertex>& v, int slotIndex) {
    // Atlas blocks go up even in a frame without vertices, so this comes before the early return.
    if (!atlas.blocks().empty()) {
        glBindTexture(GL_TEXTURE_2D, spriteAtlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (const SpriteAtlas::Block& b : atlas.blocks())
            glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y, b.w, b.h, GL_RGBA, GL_UNSIGNED_BYTE,
                            atlas.blockPixels().data() + b.offset);
    }
    if (v.empty()) return;
    StreamSlot& slot = slots[slotIndex];
    size_t bytes = v.size() * sizeof(SpriteVertex);
    glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
    // Storage only grows, to twice the need or the fixed minimum, whichever is larger, so small
    // rises from frame to frame do not reallocate. The old contents are dropped, which is harmless
    // as the vertices are written from offset 0 each time.
    if (bytes > slot.room) {
        slot.room = std::max(bytes * 2, 6 * SpriteBatch::kRoom * sizeof(SpriteVertex));
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(slot.room), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), v.data());
}

// Sets neither viewport nor clears, so a reused target still holds its former picture and depth.
bool GlSceneTarget::Bind(int w, int h) {
    if (!fbo_ || w_ != w || h_ != h) {
        Delete();
        color_ = MakeGlTexture(w, h, nullptr, true, false);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        w_ = w;
        h_ = h;
        // Delete also zeroes the stored size and names, so the next Bind tries again from the
        // start.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            Delete();
            return false;
        }
    }
    // Needed for the reuse path, where nothing above has bound the framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

void GlSceneTarget::Delete() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (color_) glDeleteTextures(1, &color_);
    Reset();
}

}  // namespace pf
