// The hero-unlock scene: its start-up marks the hero the last win unlocked as available, builds
// the hero's model part by part (each part grows in and spins) and shows the claim panel, whose
// button returns the player to the creator.
#pragma once
#include <string>

#include "engine/scene.h"
#include "engine/ui.h"
#include "panels/base_ui.h"

namespace pf {

class CharacterModel;
class CharacterModelAnimations;
class NewCharacterUISetter;
class PlayerProgress;
class SettingsInfo;

class NewCharacterLoadCatcher : public Component {
    PF_TYPE(NewCharacterLoadCatcher)
public:
    void Describe(Fields& f) override;
    void Awake() override;
    // Runs the scene's start-up once, on the first scene-loaded notification.
    void OnSceneLoaded(std::string sceneName);

private:
    Ref<PlayerProgress> _playerProgress;
    Ref<CharacterModel> _characterModel;
    Ref<CharacterModelAnimations> _characterModelAnimations;
    Ref<NewCharacterUISetter> _newCharacterUISetter;
    // Read so that the scene's audio manager knows whether the music switch is on.
    Ref<SettingsInfo> _settingsInfo;
};

// The claim panel.
class NewCharacterUI : public PanelUI {
    PF_TYPE(NewCharacterUI)
public:
    void DescribeMethods(Methods& m) override;
    // Claim: the choices are cleared for a new hero and the creator is loaded. The unlock was
    // saved when the scene started.
    void ClaimCharacter();
};

// The unlocked hero's name on the claim panel (the Text on the same object).
class HeroNameTextUI : public Component {
    PF_TYPE(HeroNameTextUI)
public:
    void Describe(Fields& f) override { f.Sibling(_label); }
    void Start() override;

private:
    Ref<Text> _label;
};

}  // namespace pf
