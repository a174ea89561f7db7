// Headless backend: no window, no GL, no SDL video. Frames are built and culled by the front end
// as usual (so cameras, bounds and visibility work) and then dropped here. Screenshots are not
// available.
#include "platform/render/backend.h"

namespace pf {

namespace {
class NullBackend final : public RenderBackend {
public:
    explicit NullBackend(const EngineOptions& o) {
        // The options' window size when one was asked for; a phone-sized portrait screen otherwise.
        bool defaultSize = o.windowWidth == EngineOptions{}.windowWidth && o.windowHeight == EngineOptions{}.windowHeight;
        w_ = defaultSize ? 1080 : o.windowWidth;
        h_ = defaultSize ? 1920 : o.windowHeight;
    }
    std::string Init(const EngineOptions&) override { return {}; }
    void DrawableSize(int& w, int& h) const override { w = w_; h = h_; }
    void Render(const FrameData&, RenderStats&) override {}

private:
    int w_, h_;
};
}  // namespace

std::unique_ptr<RenderBackend> MakeNullBackend(const EngineOptions& o) { return std::make_unique<NullBackend>(o); }

}  // namespace pf
