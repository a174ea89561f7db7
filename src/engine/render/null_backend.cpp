// Headless backend: no window, no GL, no SDL video. Frames are built and culled by the front end
// as usual (so cameras, bounds and visibility work), and planned here by the same code as the GL
// backend's (frame_plan.h): the same sprite runs, atlas spots and draws, kept for tests to read,
// with the pictures a GPU would have been sent counted. Nothing is drawn: screenshots are not
// available.
#include "engine/render/backend.h"
#include "engine/render/frame_plan.h"
#include "engine/render/gpu_trash.h"

namespace pf {

namespace {
class NullBackend final : public RenderBackend, SpriteTextures {
public:
    // Names of what the GL backend makes for itself; pictures are named from kFirstPicture on.
    static constexpr uint32_t kWhite = 1, kAtlas = 2, kScenePicture = 3, kFirstPicture = 16;

    explicit NullBackend(const EngineOptions& o) {
        // The options' window size when one was asked for; a phone-sized portrait screen otherwise.
        bool defaultSize = o.windowWidth == EngineOptions{}.windowWidth && o.windowHeight == EngineOptions{}.windowHeight;
        w_ = defaultSize ? 1080 : o.windowWidth;
        h_ = defaultSize ? 1920 : o.windowHeight;
        NewContext();
    }
    std::string Init(const EngineOptions&) override { return {}; }
    void DrawableSize(int& w, int& h) const override { w = w_; h = h_; }

    void Render(const FrameData& f, RenderStats& stats) override {
        GpuTrash::Take(trash_);  // nothing to delete: the names are only numbers
        const bool scaled = f.sceneScale < 1 && !f.passes.empty();
        plan_.Build(f, *this, scaled ? kScenePicture : 0, stats);
        plan_.atlas().DoneBlocks();
    }

    // Every picture is sent again to a new context, as a phone's GL does after losing its own.
    void LoseContext() override { NewContext(); }
    const FramePlan* plan() const override { return &plan_; }

private:
    void NewContext() {
        generation_ = NewContextGeneration();
        nextName_ = kFirstPicture;
        plan_.atlas().Restart(plan_.frame());
    }

    // SpriteTextures: a name per picture, stamped on it as the GL backend stamps its own.
    uint32_t NameOf(const Texture* t) override {
        if (!t || t->width() <= 0 || t->height() <= 0) return kWhite;
        const PictureSend what = plan_.Send(*t, generation_);
        if (what == PictureSend::kNone) return t->gpu.handle;
        StampSent(*t, generation_, what == PictureSend::kWhole ? nextName_++ : t->gpu.handle);
        return t->gpu.handle;
    }
    uint32_t AtlasName() override { return kAtlas; }

    int w_, h_;
    uint32_t generation_ = 0;   // this "context"'s number: a picture stamped with another is sent again
    uint32_t nextName_ = kFirstPicture;
    FramePlan plan_;
    std::vector<GpuTrash::Item> trash_;  // emptied every frame; kept for its room
};
}  // namespace

std::unique_ptr<RenderBackend> MakeNullBackend(const EngineOptions& o) { return std::make_unique<NullBackend>(o); }

}  // namespace pf
