// The pause panel of the fight. The pause button of the in-fight panel opens it, and so do a
// desktop window losing the focus and a web page being hidden (the platform's focus-lost event)
// or Escape. While it is up the game stands still (no time passes) and the joystick is off.
// It offers resume, the music and screen-shake switches, and give up, which ends the fight as a
// defeat: the same finish panel, analytics event and saves as any defeat.
#pragma once
#include "engine/scene.h"
#include "panels/base_ui.h"

namespace pf {

class Character;
class GameUI;
class SettingsInfo;
class SwitchableButtonUI;

class PauseUI : public BaseUI {
    PF_TYPE(PauseUI)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Opens the panel while a fight runs (nothing otherwise, or when it is already up).
    void Pause();
    void Resume();
    void SwitchMusic();
    void SwitchScreenShake();
    void GiveUp();

    bool IsOpen() const { return _open; }
    // Whether a fight runs now: the in-fight panel is up and the hero still stands.
    bool FightRunning() const;

private:
    void OnFocusLost() { Pause(); }
    void Close();
    void SetButtons();

    Ref<Character> _character;
    Ref<GameUI> _gameUI;
    Ref<SettingsInfo> _settingsInfo;
    Ref<SwitchableButtonUI> _musicButton;
    Ref<SwitchableButtonUI> _screenShakeButton;
    bool _open = false;
};

}  // namespace pf
