/*
 * Places the camera and the platforms panel for the normal or the creative presentation, and
 * changes both when the hero is finished. CreativeSetter hands one flag to the panel, the two
 * screens and the camera. The camera and the panel read it for their placement in Start, so
 * SetSettings has to run before that. Later the creator's OnCharacterIsReady makes the camera zoom
 * and the panel shrink, and each unsubscribes as it answers.
 */
#include "creator/creator_camera.h"

#include <algorithm>
#include <cmath>

#include "creator/character_creator.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/tween.h"

namespace pf {

PF_REGISTER_COMPONENT(CharacterCreatorCamera);
PF_REGISTER_COMPONENT(PlatformsPanel);
PF_REGISTER_COMPONENT(CreativeSetter);
PF_REGISTER_COMPONENT(MaterialsSetter);
PF_REGISTER_COMPONENT(CharacterCharacteristics);

namespace {
constexpr float kZoomSeconds = 0.5f;
constexpr float kZoomFactor = 0.6f;
constexpr float kCreativeRaise = 1.25f;
}  // namespace

void CharacterCreatorCamera::Describe(Fields& f) {
    f("_characterCreator", _characterCreator);
    f("_creativePosition", _creativePosition);
    f("_gamePosition", _gamePosition);
    f("_creativeRotationX", _creativeRotationX);
    f("_gameRotationX", _gameRotationX);
    f("_minHorizontalFieldOfView", _minHorizontalFieldOfView);
}

// Converts the wanted horizontal angle to a vertical one through the tangent of the half angle.
// For 60 degrees across, an aspect of 0.5 needs about 98 degrees, which replaces a vertical 60; an
// aspect of 2 needs only about 32, so 60 stays. A horizontal value of 0 or less turns the fitting
// off, and the aspect test avoids a division by zero.
float CharacterCreatorCamera::FitFieldOfView(float vertical, float horizontal, float aspect) {
    if (horizontal <= 0 || aspect <= 0) return vertical;
    float needed = 2 * std::atan(std::tan(horizontal * 0.5f * kDeg2Rad) / aspect) * kRad2Deg;
    return std::max(vertical, needed);
}

void CharacterCreatorCamera::Start() {
    _characterCreator->OnCharacterIsReady.Add(this, &CharacterCreatorCamera::SetUpgradeUIParams);
    _camera = Ref<Camera>(GetComponent<Camera>());
    _startRotationX = _isCreative ? _creativeRotationX : _gameRotationX;
    transform().SetRotation(Euler(_startRotationX, 0, 0));
    transform().SetPosition(_isCreative ? _creativePosition : _gamePosition);
    if (_camera != nullptr)
        _camera->fieldOfView = FitFieldOfView(_camera->fieldOfView, _minHorizontalFieldOfView, _camera->aspect());
}

void CharacterCreatorCamera::SetUpgradeUIParams() {
    _characterCreator->OnCharacterIsReady.Remove(this, &CharacterCreatorCamera::SetUpgradeUIParams);
    // The raise is applied in one step, not eased: from the default creative height of 14.2 the
    // camera goes straight to 15.45.
    if (_isCreative) transform().SetPosition(transform().position() + Vec3(0, kCreativeRaise, 0));
    // Read after Start has widened the view, so the zoom is relative to the fitted value: 60
    // degrees would head for 36.
    float f = _camera->fieldOfView;
    StartRoutine(SetFieldOfView(kZoomSeconds, f, f * kZoomFactor));
}

Routine CharacterCreatorCamera::SetFieldOfView(float duration, float start, float finish) {
    float time = 0;
    const Quat target = Euler(_gameRotationX, 0, 0);
    while (time < duration) {
        float t = Clamp01(time / duration);
        // The rotation is read afresh each frame, so t is a share of the turn still left: at t =
        // 0.5 a frame closes half the remaining gap. The field of view, by contrast, moves evenly
        // from start to finish. In the normal presentation the camera already has the target
        // rotation.
        Quat from = transform().rotation();
        // Normalised linear interpolation, taking the short way round.
        Quat to = glm::dot(from, target) < 0 ? -target : target;
        transform().SetRotation(glm::normalize(from * (1 - t) + to * t));
        if (_camera != nullptr) _camera->fieldOfView = start + t * (finish - start);
        // NOTE: the zoom counts physics steps, not frame time, so it always lasts 25 frames.
        time += Time::fixedDeltaTime();
        co_await NextFrame();
    }
}

void PlatformsPanel::Describe(Fields& f) {
    f("_characterCreator", _characterCreator);
    f("_hideDuration", _hideDuration);
    f("_creativePlatformZ", _creativePlatformZ);
    f("_gamePlatformZ", _gamePlatformZ);
}

void PlatformsPanel::Start() {
    _characterCreator->OnCharacterIsReady.Add(this, &PlatformsPanel::Hide);
    // Only z differs between the presentations; x and y are reset to 0 relative to the parent.
    transform().SetLocalPosition(Vec3(0, 0, _isCreative ? _creativePlatformZ : _gamePlatformZ));
}

void PlatformsPanel::Hide() {
    if (_characterCreator != nullptr) _characterCreator->OnCharacterIsReady.Remove(this, &PlatformsPanel::Hide);
    Tweens::Scale(transform(), Vec3(0), _hideDuration);
}

void CreativeSetter::Describe(Fields& f) {
    f("_isCreative", _isCreative);
    f.Required("_characterCreatorUI", _characterCreatorUI);
    f.Required("_characterUpgradeUI", _characterUpgradeUI);
    f.Required("_characterCreatorCamera", _characterCreatorCamera);
}

// The panel is looked up in the scene and may be absent. The two screens and the camera are used
// without a test, so they must be assigned, which is why Describe marks them as required.
void CreativeSetter::SetSettings() {
    _platformsPanel = Ref<PlatformsPanel>(CurrentScene().FindFirst<PlatformsPanel>());
    if (_platformsPanel != nullptr) _platformsPanel->SetIsCreative(_isCreative);
    _characterCreatorUI->SetIsCreative(_isCreative);
    _characterUpgradeUI->SetIsCreative(_isCreative);
    _characterCreatorCamera->SetIsCreative(_isCreative);
}

}  // namespace pf
