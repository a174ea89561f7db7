// Panels: every screen of the game is a UI subtree with its own drawing surface (Canvas), shown
// and hidden as a whole. A panel derives from PanelUI (BaseUI and IPanelUI with the usual
// answers); the panel stack of its scene (StackUI) calls Push when it is put on top, Hide when
// another panel covers it, Show when it is on top again and Pop when it is taken off.
#pragma once
#include "engine/scene.h"

namespace pf {

class Canvas;
class CanvasGroup;

class IPanelUI {
public:
    virtual ~IPanelUI() = default;
    virtual void Push() = 0;
    virtual void Show() = 0;
    virtual void Pop() = 0;
    virtual void Hide() = 0;
};

// The base of every panel. Its nearest Canvas (on its own object or above) is disabled when it
// awakes, so every panel starts hidden; ShowUI enables it and fades the panel's CanvasGroup in
// over 1 s, HideUI removes it at once. Panels that override Awake must call BaseUI::Awake().
class BaseUI : public Component {
public:
    static constexpr const char* kTypeName = "BaseUI";
    const char* TypeName() const override { return kTypeName; }

    void Awake() override;
    // Shows the panel: canvas on, touches on, opacity to 1 over 1 s, then Show() on each
    // AnimationsUI of the panel (own object and active descendants) that shows on start.
    void ShowUI();
    // Hides the panel: Hide() on each AnimationsUI, touches off, opacity 0 at once, canvas off.
    void HideUI();

    Canvas* parentCanvas() const;
    CanvasGroup* canvasGroup();

    static constexpr float kFadeInSeconds = 1.0f;

private:
    void SetUIState(bool isState);
    Ref<Canvas> _parentCanvas;
    // The panel's own CanvasGroup, looked up at the first call of canvasGroup() and kept for the
    // panel's life (a group added later is not seen); null and one error line when there is none.
    Ref<CanvasGroup> _canvasGroup;
    bool _groupLookedUp = false;
};

// A panel with the usual answers to its stack: Push and Show show it, Pop and Hide hide it.
// A panel overrides the calls where it does more.
class PanelUI : public BaseUI, public IPanelUI {
public:
    static constexpr const char* kTypeName = "PanelUI";
    const char* TypeName() const override { return kTypeName; }

    void Push() override { ShowUI(); }
    void Show() override { ShowUI(); }
    void Pop() override { HideUI(); }
    void Hide() override { HideUI(); }
};

}  // namespace pf
