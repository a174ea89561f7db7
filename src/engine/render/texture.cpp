// Textures: PNG decoding with stb_image (the implementation comes from libstb) and run-time
// pictures from pixels. GPU upload is the renderer's business.
#include "engine/texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "engine/files.h"

#include "engine/log.h"
#include "engine/render/gpu_trash.h"

namespace pf {

std::unique_ptr<Texture> Texture::FromPixels(int w, int h, const uint8_t* rgba) {
    auto t = std::make_unique<Texture>();
    t->SetPixels(w, h, rgba);
    return t;
}

// Negative sides count as 0, matching the clamp in SetPixels, so 2 x 3 needs at least 24 bytes and
// extra bytes are ignored.
std::unique_ptr<Texture> Texture::FromPixels(int w, int h, const std::vector<uint8_t>& rgba) {
    if (rgba.size() < size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4)
        throw AssetError("Texture::FromPixels: " + std::to_string(rgba.size()) + " bytes for " + std::to_string(w) +
                         "x" + std::to_string(h) + " pixels");
    return FromPixels(w, h, rgba.data());
}

std::unique_ptr<Texture> Texture::DecodePng(const std::string& bytes, const std::string& label) {
    int w = 0, h = 0, n = 0;
    stbi_uc* data = nullptr;
    const auto* b = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = bytes.size() <= size_t(std::numeric_limits<int>::max()) ? static_cast<int>(bytes.size()) : 0;
    // The size is looked at before any pixel is decoded: a picture that says it is huge would
    // take gigabytes.
    if (size > 0 && stbi_info_from_memory(b, size, &w, &h, &n) && (w > kMaxSide || h > kMaxSide))
        throw AssetError(label + ": the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                         " pixels; at most " + std::to_string(kMaxSide) + " on a side");
    // The final 4 asks for RGBA whatever the file holds; n only reports the file's own channel
    // count.
    if (size > 0)
        data = stbi_load_from_memory(b, size, &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        throw AssetError(label + ": not a readable picture (" + (why ? why : "unknown reason") + ")");
    }
    // SetPixels copies the bytes into the texture, so the decoder's buffer can be freed straight
    // after.
    auto t = FromPixels(w, h, data);
    stbi_image_free(data);
    return t;
}

// Leaves source_ empty, unlike LoadAsset, so ReleasePixels does nothing for these pictures and
// their pixels stay in memory.
std::unique_ptr<Texture> Texture::LoadPng(const std::string& fullPath) {
    Files::ReadResult r = Files::ReadRegular(fullPath);
    if (!r.ok()) throw AssetError(fullPath + ": " + (r.error.empty() ? "no such file" : r.error));
    return DecodePng(r.text, fullPath);
}

std::unique_ptr<Texture> Texture::Filled(int w, int h, const uint8_t rgba[4]) {
    auto t = FromPixels(w, h, nullptr);
    for (size_t i = 0; i < t->pixels_.size(); i += 4) std::memcpy(&t->pixels_[i], rgba, 4);
    return t;
}

namespace {
// The live pictures made in blocks, for RedrawAllInBlocks: a picture joins when made in blocks
// and leaves when it dies or gets new pixels; nothing else may change the list.
std::mutex g_inBlocksLock;
std::vector<const Texture*> g_inBlocks;

void LeaveInBlocks(const Texture* t) {
    std::lock_guard<std::mutex> hold(g_inBlocksLock);
    g_inBlocks.erase(std::remove(g_inBlocks.begin(), g_inBlocks.end(), t), g_inBlocks.end());
}
}  // namespace

// Works on a copy taken under the lock, because a redraw may create a block picture or call
// SetPixels, and both take the same non-recursive mutex. The copy holds raw pointers, so its
// pictures must stay alive until the loop ends.
void Texture::RedrawAllInBlocks() {
    std::vector<const Texture*> all;
    {
        std::lock_guard<std::mutex> hold(g_inBlocksLock);
        all = g_inBlocks;
    }
    for (const Texture* t : all) t->Redraw();
}

std::unique_ptr<Texture> Texture::InBlocks(int w, int h, const uint8_t rgba[4], std::function<void()> redraw) {
    // Made at 0 x 0 and sized afterwards, so no full pixel buffer is allocated; only the fill
    // colour and later blocks are stored.
    auto t = FromPixels(0, 0, nullptr);
    t->width_ = std::max(w, 0);
    t->height_ = std::max(h, 0);
    std::memcpy(t->fill_, rgba, 4);
    // An empty callback becomes a do-nothing one: a set redraw_ is what makes SetPixels and the
    // destructor take the picture off the list.
    t->redraw_ = redraw ? std::move(redraw) : [] {};
    std::lock_guard<std::mutex> hold(g_inBlocksLock);
    g_inBlocks.push_back(t.get());
    return t;
}

void Texture::Redraw() const {
    blocks_.clear();
    blockPixels_.clear();
    blocksComplete_ = true;
    if (redraw_) redraw_();
}

void Texture::Uploaded() const {
    changed_ = {};
    wholeChanged_ = false;
    blocksComplete_ = false;
    // A burst of blocks (the UI's pictures coming in) gives its room back; a glyph's is kept.
    constexpr size_t kKeptRoom = 256 * 1024;
    // clear() keeps a vector's capacity; swapping with an empty one gives the memory back.
    if (blockPixels_.capacity() > kKeptRoom) {
        std::vector<uint8_t>().swap(blockPixels_);
        std::vector<Block>().swap(blocks_);
    }
    blocks_.clear();
    blockPixels_.clear();
}

// Pixels let go of are decoded again from source_ on demand. If that fails, a transparent buffer
// of the old size is stored; as it is no longer empty, later calls neither retry nor log again
// until it is released.
const std::vector<uint8_t>& Texture::pixels() const {
    if (!pixels_.empty() || source_.empty()) return pixels_;
    std::string why;
    try {
        auto again = DecodePng(ReadAssetFile(source_, sourceLabel_), sourceLabel_);
        if (again->width_ == width_ && again->height_ == height_) pixels_ = std::move(again->pixels_);
        else why = "its size changed";
    } catch (const AssetError& e) {
        why = e.what();
    }
    if (!why.empty()) {
        Log::Error(sourceLabel_ + ": the picture cannot be read again (" + why + "): it is drawn transparent");
        pixels_.assign(size_t(width_) * size_t(height_) * 4, 0);
    }
    return pixels_;
}

void Texture::ReleasePixels() const {
    // Without a source file these pixels are the only copy, so they are kept.
    if (source_.empty()) return;
    pixels_.clear();
    pixels_.shrink_to_fit();
}

void Texture::ReleasePixelsTo(Holder h) const {
    holders_ |= h;
    // True while at most one bit is set: 2 & 1 is 0 and releases, 3 & 2 is 2 and keeps. Once two
    // different holders have asked, the pixels stay, so they do not keep forcing each other to
    // decode the file again.
    if ((holders_ & (holders_ - 1)) == 0) ReleasePixels();  // one holder so far
}

// Red sits in the lowest byte: r, g, b, a of 1, 2, 3, 4 give 0x04030201. Reading may decode the
// file again through pixels().
uint32_t Texture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || inBlocks()) return 0;
    const uint8_t* p = &pixels()[(size_t(y) * width_ + x) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Texture::SetPixels(int w, int h, const uint8_t* rgba) {
    width_ = std::max(w, 0);
    height_ = std::max(h, 0);
    source_.clear();
    // Must come before redraw_ is cleared, since redraw_ tells whether the picture is on the list.
    if (redraw_) LeaveInBlocks(this);
    redraw_ = nullptr;
    blocks_.clear();
    blockPixels_.clear();
    // The old pixels are overwritten before the copy, so rgba must not point into this texture's
    // own buffer. A null rgba leaves the picture transparent black.
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    if (rgba && !pixels_.empty()) std::memcpy(pixels_.data(), rgba, pixels_.size());
    ++version_;
    changed_ = {};
    wholeChanged_ = true;
}

void Texture::SetRegion(int x, int y, int w, int h, const uint8_t* rgba) {
    // Clips to the picture: x = -2 with w = 5 gives x0 = 0 and x1 = 3. A region wholly outside
    // changes nothing, not even the version.
    int x0 = std::max(x, 0), y0 = std::max(y, 0), x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
    if (x0 >= x1 || y0 >= y1) return;
    // Has to run before source_ is cleared, as pixels() needs the path to bring released pixels
    // back. Clearing it afterwards keeps a later release and reload from losing this edit.
    if (!inBlocks()) pixels();  // the rest of the picture, when it was let go of
    source_.clear();
    // The changed block grows while nobody has uploaded; after new pixels it stays "everything".
    if (changed_.since == 0 && !wholeChanged_) changed_ = {version_, x0, y0, x1, y1};
    else if (changed_.since != 0)
        changed_ = {changed_.since, std::min(changed_.x0, x0), std::min(changed_.y0, y0), std::max(changed_.x1, x1),
                    std::max(changed_.y1, y1)};
    if (inBlocks()) {
        // The offset is taken before the rows are appended, so it marks where this block's bytes
        // begin.
        blocks_.push_back({x0, y0, x1 - x0, y1 - y0, blockPixels_.size()});
        for (int ty = y0; ty < y1; ++ty) {
            // Skips the clipped part of the input: with y = -1 and x = -2, the first row read is
            // row 1, starting 8 bytes in.
            const uint8_t* row = rgba + (size_t(ty - y) * size_t(w) + size_t(x0 - x)) * 4;
            blockPixels_.insert(blockPixels_.end(), row, row + size_t(x1 - x0) * 4);
        }
        ++version_;
        return;
    }
    for (int row = 0; row < h; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= height_) continue;
        for (int col = 0; col < w; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= width_) continue;
            std::memcpy(&pixels_[(size_t(ty) * width_ + tx) * 4], &rgba[(size_t(row) * w + col) * 4], 4);
        }
    }
    ++version_;
}

// Fills a shelf left to right, then opens the next below its tallest entry. At width 512, seven
// 66-wide blocks reach x = 462; an eighth would end at 528, so it goes to x = 0, one shelf down.
bool AtlasShelves::Place(int w, int h, int& ox, int& oy) {
    if (w > width || h > height) return false;
    if (x + w > width) {
        y += rowH;
        x = 0;
        rowH = 0;
    }
    // A shelf closed just above stays closed even when this fails, though a lower block may still
    // fit afterwards.
    if (y + h > height) return false;
    ox = left + x;
    oy = top + y;
    x += w;
    rowH = std::max(rowH, h);
    return true;
}

void FramePicture(const uint8_t* rgba, int w, int h, bool repeat, std::vector<uint8_t>& out) {
    const int fw = w + 2, fh = h + 2;
    out.resize(size_t(fw) * size_t(fh) * 4);
    // Maps a border index to a source pixel: for n = 4, -1 reads 3 when repeating and 0 when
    // clamping, and 4 reads 0 or 3. Both sides must be at least 1, or there is no pixel to read.
    auto from = [repeat](int i, int n) { return i < 0 ? (repeat ? n - 1 : 0) : i >= n ? (repeat ? 0 : n - 1) : i; };
    for (int r = 0; r < fh; ++r) {
        const int sr = from(r - 1, h);
        for (int c = 0; c < fw; ++c)
            std::memcpy(&out[(size_t(r) * fw + c) * 4], rgba + (size_t(sr) * w + size_t(from(c - 1, w))) * 4, 4);
    }
}

Texture::~Texture() {
    if (redraw_) LeaveInBlocks(this);
    if (gpu.handle) GpuTrash::Texture(gpu.handle, gpu.generation);
}

std::unique_ptr<Texture> Texture::LoadAsset(const std::string& fullPath, const std::string& path) {
    auto t = DecodePng(ReadAssetFile(fullPath, path), path);
    // Set after decoding, because SetPixels clears source_ on the way. From here on the pixels may
    // be released and read again.
    t->source_ = fullPath;
    t->sourceLabel_ = path;
    return t;
}

PF_REGISTER_LOADER(png, ".png", [](const std::string& full, const std::string& path) -> std::unique_ptr<Asset> {
    return Texture::LoadAsset(full, path);
});

}  // namespace pf
