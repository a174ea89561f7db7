// The particle atlas, without GL: the built-in dot (particles) and blob (shadows) and the
// particles' own small pictures packed on shelves of one square texture, so that a burst of mixed
// particles and every shadow draw in one go. It decides where each picture goes and which blocks
// of pixels the texture needs; the backend only sends those blocks (sprite_batch.h uses it).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/texture.h"

namespace pf {

class SpriteAtlas {
public:
    static constexpr int kSize = 512;       // the texture's side, pixels
    static constexpr int kPictureMax = 128; // larger pictures draw from their own texture
    static constexpr int kDotSize = 64;     // the built-in dot and blob
    // A picture that found no room makes every picture start over, at most this often (frames):
    // often enough that a new effect soon gets its spot, rarely enough that two effects that do
    // not fit together do not resend the atlas every frame.
    static constexpr uint64_t kRestartFrames = 600;

    // A picture's top-left pixel inside its one-pixel border, and its size; w == 0: not in the atlas.
    struct Spot {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // A block of the texture to send: (x, y) top-left, w x h pixels from `offset` in pixels().
    struct Block {
        int x = 0, y = 0, w = 0, h = 0;
        size_t offset = 0;
    };

    SpriteAtlas();
    // Empties the atlas and places the dot and the blob again (a new texture, or a lost context).
    void Restart(uint64_t frame);
    // Called once per frame before any SpotFor: restarts when a picture found no room and
    // kRestartFrames have gone by since the last restart.
    void BeginFrame(uint64_t frame);
    // Where `t` sits (placed, or sent again when new or changed); the dot for null; a spot of no
    // size when it draws from its own texture (too large, nearest filtering, no room left).
    Spot SpotFor(const Texture* t);
    const Spot& dot() const { return dot_; }
    const Spot& blob() const { return blob_; }
    bool full() const { return full_; }
    // Which filling of the atlas this is: unique in the process, changed by every Restart.
    uint32_t filling() const { return filling_; }

    // The blocks written since the last TakeBlocks, in order (a later block may cover an earlier
    // one); the backend sends them, then calls DoneBlocks. Their pixels live until then.
    const std::vector<Block>& blocks() const { return blocks_; }
    const std::vector<uint8_t>& blockPixels() const { return pixels_; }
    void DoneBlocks();

private:
    void Place(const uint8_t* rgba, int w, int h, bool repeat, Spot& s, bool placed);

    AtlasShelves shelves_{0, 0, kSize, kSize};
    uint32_t filling_ = 0;
    bool full_ = false;
    uint64_t frame_ = 0, restartedAt_ = 0;
    Spot dot_, blob_;
    std::vector<uint8_t> dotPixels_, blobPixels_;
    // Blocks on their way to the texture: kept from frame to frame so that a steady frame
    // allocates nothing; emptied by DoneBlocks, which the backend must call after each send.
    std::vector<Block> blocks_;
    std::vector<uint8_t> pixels_, framed_;
};

}  // namespace pf
