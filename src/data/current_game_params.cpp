/*
 * Keeps one instance of the player's choices alive across scene loads and resets them for a new
 * hero. Awake decides which instance lives, so Instance() gives null until the first Awake has
 * run.
 */
#include "data/current_game_params.h"

namespace pf {

Ref<CurrentGameParams> CurrentGameParams::instance_;

CurrentGameParams* CurrentGameParams::Instance() { return instance_.get(); }

void CurrentGameParams::Describe(Fields& f) {
    f("_resistanceData", _resistanceData);
    f("ResistanceData", ResistanceData);
    f("BonusData", BonusData);
    f("CharacterData", CharacterData);
}

void CurrentGameParams::Awake() {
    CurrentGameParams* live = Instance();
    if (live != nullptr && live != this) {
        // A copy placed in a later scene: the first instance keeps the choices.
        Destroy(&gameObject());
        // Leaves before the static reference is touched, so Instance() still gives the first one.
        return;
    }
    instance_ = Ref<CurrentGameParams>(this);
    DontDestroyOnLoad(&gameObject());
}

void CurrentGameParams::AddPartOfBody(AssetRef<PartOfBodyData> partOfBodyData) {
    _partsOfBodyData.push_back(partOfBodyData);
}

void CurrentGameParams::Clear() {
    _partsOfBodyData.clear();
    // Both slots share one record, so neither keeps the previous hero's choice.
    ResistanceData = _resistanceData;
    BonusData = _resistanceData;
    _numberArms = 1;
    _numberLegs = 1;
}

PF_REGISTER_COMPONENT(CurrentGameParams);

}  // namespace pf
