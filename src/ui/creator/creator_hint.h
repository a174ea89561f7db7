// The creator's first-time hint: a hand taps the middle platform's part and drags it onto the
// hero, over and over, until the player chooses a first part. It is shown once per data folder:
// the preferences remember that a part has been chosen.
#pragma once
#include <string>

#include "engine/scene.h"

namespace pf {

class CharacterCreator;
class RectTransform;
class CanvasGroup;

class CreatorHint : public Component {
    PF_TYPE(CreatorHint)
public:
    static constexpr const char* kShownKey = "CreatorHintShown";

    void Describe(Fields& f) override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    // Whether the hint is on screen now.
    bool IsShowing() const { return _showing; }

private:
    void OnPartChosen(int partNumber);
    void Unsubscribe();

    Ref<CharacterCreator> _characterCreator;
    Ref<RectTransform> _hand;
    Ref<GameObject> _from;  // where the hand presses (the middle platform)
    Ref<GameObject> _to;    // where it drags to (the hero)
    Vec3 _fromOffset{0, 1.0f, 0};
    Vec3 _toOffset{0, 3.0f, 0};
    float _cycleSeconds = 2.6f;
    float _time = 0;
    bool _showing = false;
    bool _subscribed = false;
};

}  // namespace pf
