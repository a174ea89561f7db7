// The UI facility behind engine/ui.h: element geometry, drawing into the renderer's UI layer,
// and touch routing (UI first, then the 3D object under the finger).
#pragma once
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace pf {

class Camera;
class UiDrawList;

// p' = (a c; b d) p + (tx, ty)
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 operator()(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        Affine2 r;
        r.a = a * o.a + c * o.b;
        r.b = b * o.a + d * o.b;
        r.c = a * o.c + c * o.d;
        r.d = b * o.c + d * o.d;
        r.tx = a * o.tx + c * o.ty + tx;
        r.ty = b * o.tx + d * o.ty + ty;
        return r;
    }
    static Affine2 Translate(Vec2 t) { Affine2 r; r.tx = t.x; r.ty = t.y; return r; }
    static Affine2 RotateScale(float degrees, Vec2 s);
    bool Invert(Affine2& out) const;
};

// Canvas units of one root canvas -> screen pixels.
struct CanvasMap {
    bool world = false;
    bool valid = true;  // false: a world canvas behind the camera
    float scale = 1;    // overlay: pixels per unit
    Vec3 origin{0}, right{1, 0, 0}, up{0, 1, 0};  // world: units -> metres
    const Camera* camera = nullptr;
    Vec2 ToScreen(Vec2 units) const;
    // Screen -> canvas units (on the canvas plane for world canvases).
    bool FromScreen(Vec2 screen, Vec2& units) const;
};

// An element's rectangle (relative to its pivot) and its local -> canvas-units transform.
struct ElementGeom {
    Affine2 m;
    UiRect rect;
};

// Geometry of a UI object from the present state; false when it is under no canvas.
bool ComputeGeometry(const GameObject& go, ElementGeom& geom, CanvasMap& map, Canvas** root = nullptr);
CanvasMap MapFor(const Canvas& root);
ElementGeom RootGeometry(const Canvas& root);
ElementGeom ChildGeometry(const ElementGeom& parent, const GameObject& go);

class UiModule : public EngineModule {
public:
    static UiModule& Get();
    int Order() const override { return -900; }  // routes right after the input module polls
    void PollInput() override;
    void Draw() override;
    void OnSceneUnloaded() override { captures_.clear(); }
    void KeepRoom(size_t extra) override;

    void Register(Canvas* c);
    void Unregister(Canvas* c);

    struct HitItem {
        GameObject* go = nullptr;
        Vec2 quad[4];
    };
    // Elements that receive touches, bottom first.
    std::vector<HitItem> BuildHitList();
    void BuildHitList(std::vector<HitItem>& out);  // into a kept list (cleared first)
    GameObject* TopAt(const std::vector<HitItem>& hits, Vec2 p) const;
    // The topmost element that receives touches at a screen point, or null.
    GameObject* ElementAt(Vec2 screen);
    bool IsCaptured(int finger) const;
    // Lays out and draws every canvas into `out` (the renderer's UI layer by default).
    void DrawAll(UiDrawList& out);
    // Root canvases in drawing order: world-space ones far to near, then overlays by sort order.
    const std::vector<Canvas*>& RootsInOrder();

private:
    std::vector<Canvas*> roots_, overlayRoots_;  // kept between frames: ordering allocates nothing
    struct Capture {
        bool ui = false;
        RefBase handler;     // a component that is a UiPointerHandler
        Ref<GameObject> object3d;
        Vec2 press{0};
    };
    void Visit(GameObject& go, const ElementGeom& g, const CanvasMap& map, float alpha, bool blocks,
               UiDrawList* out, std::vector<HitItem>* hits);
    void Press3D(int finger, Vec2 pos);
    Capture* FindCapture(int finger);
    void SetCapture(int finger, const Capture& cap);
    void TellComponents(GameObject& target, void (Component::*what)());
    std::vector<Ref<Canvas>> canvases_;
    // What each finger that is down holds, by finger id (a few at most).
    std::vector<std::pair<int, Capture>> captures_;
    // Kept between frames, so that routing a held finger allocates nothing: the frame's touches,
    // the hit lists of touch routing and of ElementAt, and the components told of a 3D press.
    std::vector<Touch> touches_;
    std::vector<HitItem> pressHits_, queryHits_;
    std::vector<Ref<Component>> told_;
};

}  // namespace pf
