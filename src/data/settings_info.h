// The player's settings: the record kept in "Settings.txt" and the component that owns it in a
// scene, loads it at start-up, writes every change at once and announces the music switch.
#pragma once
#include <string>

#include "data/save_system.h"
#include "engine/event.h"
#include "engine/scene.h"

namespace pf {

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

    // First step of a scene's start-up: a fresh file access, then Load().
    void Init();
    // Reads the file (or starts from the defaults) and writes it back in the current format.
    void Load();
    void Save();

    bool IsMusicEnable() const { return _settingsData.IsMusicEnable; }
    // Stores the flag, saves, and announces it (the audio manager starts or stops the music).
    void SetIsMusicEnable(bool value);
    bool IsScreenShakeEnable() const { return _settingsData.IsScreenShakeEnable; }
    void SetIsScreenShakeEnable(bool value);


    Event<bool> OnMusicEnableChanged;

private:
    SettingsData _settingsData;
    SaveSystem _saveSystem;
};

}  // namespace pf
