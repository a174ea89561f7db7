#include "data/settings_info.h"

#include "engine/device.h"
#include "engine/serialize.h"

namespace pf {

void SettingsInfo::Init() {
    _saveSystem = SaveSystem();
    Load();
}

void SettingsInfo::Load() {
    _settingsData = SettingsData();
    std::string text = _saveSystem.Load(SettingsFile);
    if (!text.empty()) {
        try {
            std::vector<FieldError> wrong;
            _settingsData = ReadRecord<SettingsData>(text, SettingsData(), &wrong);
            if (!wrong.empty())
                _saveSystem.KeepAside(SettingsFile, SaveSystem::WrongFields(wrong),
                                      "the other settings are kept and these are set as at first");
        } catch (const std::exception& e) {
            // NOTE: a broken file must not stop the scene: keep it for a look, go on with the
            // defaults, which the save below writes as the new file.
            _settingsData = SettingsData();
            _saveSystem.SetAsideBroken(SettingsFile, e.what());
        }
    }
    Device::SetVibrationEnabled(_settingsData.IsScreenShakeEnable);
    Save();
}

void SettingsInfo::Save() { _saveSystem.Save(WriteRecord(_settingsData), SettingsFile); }

void SettingsInfo::SetIsMusicEnable(bool value) {
    _settingsData.IsMusicEnable = value;
    OnMusicEnableChanged.Raise(value);
    Save();
}

void SettingsInfo::SetIsScreenShakeEnable(bool value) {
    _settingsData.IsScreenShakeEnable = value;
    Device::SetVibrationEnabled(value);  // the phone's buzz goes with the shake
    Save();
}

PF_REGISTER_COMPONENT(SettingsInfo);

}  // namespace pf
