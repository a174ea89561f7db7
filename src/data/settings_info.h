// The player's settings: the record kept in "Settings.txt" and the component that owns it in a
// scene, loads it at start-up, writes every change at once and turns the music on and off.
#pragma once
#include <string>

#include "data/save_system.h"
#include "platform/scene.h"

namespace pf {

class AudioManager;

struct SettingsData {
    bool IsMusicEnable = true;  // also gates the sound effects
    bool IsScreenShakeEnable = true;
    void Describe(Fields& f) {
        f("IsMusicEnable", IsMusicEnable);
        f("IsScreenShakeEnable", IsScreenShakeEnable);
    }
};

class SettingsInfo : public Component {
    PF_TYPE(SettingsInfo)
public:
    static constexpr const char* SettingsFile = "Settings.txt";

    void Describe(Fields& f) override;

    // First step of a scene's start-up: a fresh file access, then Load().
    void Init();
    // Reads the file (or starts from the defaults) and writes it back in the current format.
    void Load();
    void Save();

    bool IsMusicEnable() const { return _settingsData.IsMusicEnable; }
    // Stores the flag, starts or stops the music when there is an audio manager, then saves.
    void SetIsMusicEnable(bool value);
    bool IsScreenShakeEnable() const { return _settingsData.IsScreenShakeEnable; }
    void SetIsScreenShakeEnable(bool value);

    const SettingsData& settingsData() const { return _settingsData; }
    void SetAudioManager(AudioManager* manager);

private:
    Ref<AudioManager> _audioManager;  // may be empty
    SettingsData _settingsData;
    SaveSystem _saveSystem;
};

}  // namespace pf
