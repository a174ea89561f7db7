#include "engine/render/sprite_atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace pf {

namespace {

// Every filling of any sprite atlas has its own number, so that a spot from another atlas or an
// earlier filling is never taken for a live one.
std::atomic<uint32_t> g_fillings{0};

uint8_t Byte(float v) { return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); }

// A soft round dot (particles) and a soft blob (shadows), white with alpha falling off.
void MakeDots(std::vector<uint8_t>& dot, std::vector<uint8_t>& blob) {
    const int n = SpriteAtlas::kDotSize;
    dot.resize(size_t(n) * n * 4);
    blob.resize(size_t(n) * n * 4);
    auto smooth = [](float e0, float e1, float v) {
        float t = std::min(std::max((v - e0) / (e1 - e0), 0.0f), 1.0f);
        return t * t * (3 - 2 * t);
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            uint8_t* d = &dot[size_t(y * n + x) * 4];
            uint8_t* b = &blob[size_t(y * n + x) * 4];
            d[0] = d[1] = d[2] = 255;
            d[3] = Byte(1.0f - smooth(0.55f, 1.0f, r));
            b[0] = b[1] = b[2] = 255;
            b[3] = Byte(1.0f - smooth(0.2f, 1.0f, r));
        }
}

}  // namespace

SpriteAtlas::SpriteAtlas() {
    MakeDots(dotPixels_, blobPixels_);
    framed_.reserve(size_t(kPictureMax + 2) * (kPictureMax + 2) * 4);
    blocks_.reserve(16);
}

void SpriteAtlas::Restart(uint64_t frame) {
    filling_ = ++g_fillings;
    shelves_.Clear();
    full_ = false;
    restartedAt_ = frame;
    frame_ = frame;
    Place(dotPixels_.data(), kDotSize, kDotSize, false, dot_, false);
    Place(blobPixels_.data(), kDotSize, kDotSize, false, blob_, false);
}

void SpriteAtlas::BeginFrame(uint64_t frame) {
    frame_ = frame;
    if (full_ && frame >= restartedAt_ + kRestartFrames) Restart(frame);
}

// A picture goes in with a border that repeats or clamps its edges as its own texture's
// sampling would.
void SpriteAtlas::Place(const uint8_t* rgba, int w, int h, bool repeat, Spot& s, bool placed) {
    if (!placed) {
        int x = 0, y = 0;
        if (!shelves_.Place(w + 2, h + 2, x, y)) {
            full_ = true;
            s = {};
            return;
        }
        s = {x + 1, y + 1, w, h};
    }
    FramePicture(rgba, w, h, repeat, framed_);
    blocks_.push_back({s.x - 1, s.y - 1, w + 2, h + 2, pixels_.size()});
    pixels_.insert(pixels_.end(), framed_.begin(), framed_.end());
}

SpriteAtlas::Spot SpriteAtlas::SpotFor(const Texture* t) {
    if (!t) return dot_;
    const int w = t->width(), h = t->height();
    if (w <= 0 || h <= 0 || w > kPictureMax || h > kPictureMax || !t->linearFilter) return {};
    Texture::Gpu& g = t->gpu;
    bool placed = g.spotFilling == filling_ && g.spotW == w && g.spotH == h;
    Spot s{g.spotX, g.spotY, w, h};
    if (!placed || g.spotVersion != t->version()) {
        Place(t->pixels().data(), w, h, t->repeat, s, placed);
        t->ReleasePixelsTo(Texture::kParticleAtlas);  // the atlas has them; a new spot reads the file again
        if (s.w == 0) return {};
        g.spotFilling = filling_;
        g.spotVersion = t->version();
        g.spotX = s.x;
        g.spotY = s.y;
        g.spotW = w;
        g.spotH = h;
    }
    return s;
}

void SpriteAtlas::DoneBlocks() {
    blocks_.clear();
    pixels_.clear();
}

}  // namespace pf
