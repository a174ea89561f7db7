/*
 * Builds the save warning in code, as a canvas root with a band and a label under it, so no scene
 * has to contain one. Show restarts the countdown of the notice that Shown finds, or creates a new
 * one; Update runs that countdown and destroys the root, which takes band and label along.
 */
#include "data/save_failure_notice.h"

#include "engine/engine.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(SaveFailureNotice);

SaveFailureNotice* SaveFailureNotice::Shown() {
    if (!Engine::Running()) return nullptr;
    return Engine::Get().scene().FindFirst<SaveFailureNotice>();
}

void SaveFailureNotice::Show() {
    if (!Engine::Running()) return;
    if (SaveFailureNotice* shown = Shown()) {
        // Repeated failures extend the one notice to a full 6 seconds again instead of stacking a
        // second canvas.
        shown->_left = kSeconds;
        return;
    }
    GameObject* root = CreateGameObject("SaveFailureNotice");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>()->sortOrder = kSortOrder;
    root->AddComponent<SaveFailureNotice>();
    DontDestroyOnLoad(root);

    // A band across the top, clear of a notch, as wide as a phone held upright.
    GameObject* band = CreateGameObject("Band", &root->transform());
    auto* rect = band->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({1, 1});
    rect->SetPivot({0.5f, 1});
    rect->SetAnchoredPosition({0, -160});
    // The anchors span the full width, so -80 is relative: the band is 80 units narrower than the
    // canvas. With the pivot on its top edge it reaches from 160 to 330 units below the top.
    rect->SetSizeDelta({-80, 170});
    auto* image = band->AddComponent<Image>();
    image->SetColor(Color(0.55f, 0.08f, 0.08f, 1));
    image->SetRaycastTarget(false);

    GameObject* label = CreateGameObject("Text", &band->transform());
    auto* labelRect = label->AddComponent<RectTransform>();
    labelRect->SetAnchorMin({0, 0});
    labelRect->SetAnchorMax({1, 1});
    labelRect->SetSizeDelta({-60, -30});
    auto* text = label->AddComponent<Text>();
    text->SetText(kText);
    text->SetFontSize(72);
    text->SetColor(Color(1, 1, 1, 1));
    text->SetAlignment(TextAlignment::MiddleCenter);
    text->SetBestFit(true);
    text->SetRaycastTarget(false);
}

void SaveFailureNotice::Update() {
    _left -= Time::deltaTime();
    if (_left <= 0) Destroy(&gameObject());
}

}  // namespace pf
