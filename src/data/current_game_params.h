// The player's current choices, carried from one scene to the next: the parts chosen in the
// creator, the chosen resistance and buff, and the hero a win has just unlocked. The first one
// ever created lives on across scene loads; a later copy removes its own scene object, so the
// component must sit on a scene object of its own. Nothing of it is saved.
#pragma once
#include <vector>

#include "data/character_data.h"
#include "data/part_of_body_data.h"
#include "data/resistance_data.h"
#include "engine/scene.h"

namespace pf {

class CurrentGameParams : public Component {
    PF_TYPE(CurrentGameParams)
public:
    // The one live instance, or nullptr before any scene held one.
    static CurrentGameParams* Instance();

    void Describe(Fields& f) override;
    void Awake() override;

    // Appends a chosen part; the creator adds them legs, body, head.
    void AddPartOfBody(AssetRef<PartOfBodyData> partOfBodyData);
    const std::vector<AssetRef<PartOfBodyData>>& PartsOfBodyData() const { return _partsOfBodyData; }
    void SetNumberArms(int numberArms) { _numberArms = numberArms; }
    void SetNumberLegs(int numberLegs) { _numberLegs = numberLegs; }
    int NumberArms() const { return _numberArms; }
    int NumberLegs() const { return _numberLegs; }
    // The record that stands for no choice.
    const AssetRef<pf::ResistanceData>& NoChoice() const { return _resistanceData; }

    // Resets the choices for a new hero: no parts, the no-choice record in both slots, one arm
    // and one leg. The unlocked hero is kept.
    void Clear();

    // The resistance slot (Poison, Fire or Spikes) and the buff slot (Damage, Health or Speed);
    // each holds the no-choice record when nothing was chosen and is never empty.
    AssetRef<pf::ResistanceData> ResistanceData;
    AssetRef<pf::ResistanceData> BonusData;
    // The hero unlocked by the last win.
    AssetRef<pf::CharacterData> CharacterData;
    // What a win of the level played next pays, as the last finish screen worked it out: that
    // much money (> 0), a buff instead (0), or not known (-1: no fight has ended since the game
    // started). Clear keeps it.
    int NextWinPays = -1;

private:
    static Ref<CurrentGameParams> instance_;
    AssetRef<pf::ResistanceData> _resistanceData;
    std::vector<AssetRef<PartOfBodyData>> _partsOfBodyData;
    int _numberArms = 1;
    int _numberLegs = 1;
};

}  // namespace pf
