// The creator's two presentations (normal and creative) and what changes with them: the camera's
// placement and its zoom on the finished hero, and the platforms panel that shrinks away.
#pragma once
#include "panels/base_ui.h"
#include "engine/camera.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class Camera;
class CharacterCreator;

// A creator screen that looks different in the creative presentation; the creative setter hands
// it the flag before the first screen is pushed.
class CreatorScreenUI : public PanelUI {
public:
    static constexpr const char* kTypeName = "CreatorScreenUI";
    const char* TypeName() const override { return kTypeName; }
    void SetIsCreative(bool value) { _isCreative = value; }

protected:
    bool _isCreative = false;
};

class CharacterCreatorCamera : public Component {
    PF_TYPE(CharacterCreatorCamera)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void SetIsCreative(bool value) { _isCreative = value; }
    // Zooms in on the finished hero (once per scene).
    void SetUpgradeUIParams();
    // The vertical field of view that shows at least `horizontal` degrees across a screen of this
    // aspect (width / height), and never less than `vertical`.
    static float FitFieldOfView(float vertical, float horizontal, float aspect);

private:
    Routine SetFieldOfView(float duration, float start, float finish);

    Ref<CharacterCreator> _characterCreator;
    Vec3 _creativePosition{0, 14.2f, -15.5f};
    Vec3 _gamePosition{0, 12.8f, -15.5f};
    float _creativeRotationX = 25;
    float _gameRotationX = 15;
    // Narrow screens widen the view so that the three platforms stay on screen (0 = off).
    float _minHorizontalFieldOfView = 0;
    Ref<Camera> _camera;
    float _startRotationX = 0;
    bool _isCreative = false;
};

class PlatformsPanel : public Component {
    PF_TYPE(PlatformsPanel)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void SetIsCreative(bool value) { _isCreative = value; }
    void Hide();

private:
    Ref<CharacterCreator> _characterCreator;
    float _hideDuration = 0;
    float _creativePlatformZ = 16;
    float _gamePlatformZ = 10;
    bool _isCreative = false;
};

class CreativeSetter : public Component {
    PF_TYPE(CreativeSetter)
public:
    void Describe(Fields& f) override;
    // Hands the creative flag to the platforms, the two creator screens and the camera.
    void SetSettings();
    void SetIsCreative(bool value) { _isCreative = value; }

private:
    bool _isCreative = false;
    Ref<CreatorScreenUI> _characterCreatorUI;
    Ref<CreatorScreenUI> _characterUpgradeUI;
    Ref<CharacterCreatorCamera> _characterCreatorCamera;
    Ref<PlatformsPanel> _platformsPanel;
};

// Place-holders a scene may carry; they do nothing.
class MaterialsSetter : public Component {
    PF_TYPE(MaterialsSetter)
};
class CharacterCharacteristics : public Component {
    PF_TYPE(CharacterCharacteristics)
};

}  // namespace pf
