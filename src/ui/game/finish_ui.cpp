/*
 * Shows how a fight ended and hands out what a win earns. SetResult has to come before Push: it
 * stores the outcome, the arena's resistance, the hero and the level played, which Push then
 * reads. On a win Push raises the level first and then gives either money or a new buff; only
 * after that does it work out what the next win pays, for the upgrade screen to quote. Leaving the
 * panel goes to the new character's scene or back to the creator.
 */
#include "ui/game/finish_ui.h"

#include <fmt/format.h>

#include "arena/arena_rules.h"
#include "data/character_data.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "data/resistance_data.h"
#include "engine/analytics.h"
#include "engine/audio.h"
#include "engine/saturate.h"
#include "engine/scene_manager.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "game/arenas_spawner.h"
#include "services/audio_manager.h"
#include "panels/animations_ui.h"
#include "ui/game/fight_end_words.h"

namespace pf {

PF_REGISTER_COMPONENT(GameResultImageUI);
PF_REGISTER_COMPONENT(NewBuffUI);
PF_REGISTER_COMPONENT(FinishUI);

// ---- GameResultImageUI ----------------------------------------------------------------------

void GameResultImageUI::Describe(Fields& f) {
    f("_victoryImage", _victoryImage);
    f("_loseImage", _loseImage);
    f("_victoryText", _victoryText);
    f("_loseText", _loseText);
    f.Required("_resultText", _resultText);
}

void GameResultImageUI::Start() { OwnImage(); }

// Fetched on first use, so that SetImage also works if it is called before Start has run.
Image* GameResultImageUI::OwnImage() {
    if (_image == nullptr) _image = Ref<Image>(GetComponent<Image>());
    return _image.get();
}

void GameResultImageUI::SetImage(bool isVictory) {
    _resultText->SetText(isVictory ? _victoryText : _loseText);
    OwnImage()->SetSprite(isVictory ? _victoryImage.get() : _loseImage.get());
}

// ---- NewBuffUI ------------------------------------------------------------------------------

void NewBuffUI::Describe(Fields& f) {
    f("_nameText", _nameText);
    f.Required("_descriptionText", _descriptionText);
}

void NewBuffUI::Init(const ResistanceData* resistanceData) {
    // The Image and the AnimationsUI must sit on this same object, as neither is checked for null.
    GetComponent<Image>()->SetSprite(resistanceData->ResistanceSprite());
    GetComponent<AnimationsUI>()->Show();
    if (_nameText != nullptr) _nameText->SetText("You won " + DisplayName(resistanceData->ResistanceName()) + "!");
    _descriptionText->SetText(WhatItDoes(*resistanceData));
}

// Splits a joined name at its capitals and lowers them, leaving the first letter alone:
// "FireResistance" becomes "Fire resistance". Each later capital starts a word, so "ABC" becomes
// "A b c".
std::string NewBuffUI::DisplayName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z') {
            out += ' ';
            c = static_cast<char>(c - 'A' + 'a');
        }
        out += c;
    }
    return out;
}

std::string NewBuffUI::WhatItDoes(const ResistanceData& data) {
    // Resistances ride on legs, buffs on bodies (the creator's slot rule).
    return data.ResistanceDescription() +
           (data.IsBuff() ? " Pick a body that carries it in the creator." : " Pick legs that carry it in the creator.");
}

// ---- FinishUI -------------------------------------------------------------------------------

void FinishUI::Describe(Fields& f) {
    f.Required("_playerProgress", _playerProgress);
    f("_gameResultImages", _gameResultImages);
    f.Required("_background", _background);
    f.Required("_moneyPanel", _moneyPanel);
    f.Required("_newBuffPanel", _newBuffPanel);
    f.Required("_moneyText", _moneyText);
    f("_reasonText", _reasonText);
    f("_hintText", _hintText);
    f("_levelText", _levelText);
    f("_backgroundAlpha", _backgroundAlpha);
    f("_winClip", _winClip);
    f("_defeatClip", _defeatClip);
}

void FinishUI::DescribeMethods(Methods& m) { m("LoadCharacterCreatorScene", this, &FinishUI::LoadCharacterCreatorScene); }

const ResistanceData* FinishUI::Resistance() const { return _resistanceData.get(); }
const CharacterData* FinishUI::Character() const { return _characterData.get(); }

void FinishUI::SetResult(bool isWin, const ResistanceData* resistanceData, const CharacterData* characterData) {
    _isWin = isWin;
    _resistanceData = AssetRef<ResistanceData>(resistanceData);
    _characterData = AssetRef<CharacterData>(characterData);
    // The level just played: the level number is raised later, when the panel is pushed.
    int level = _playerProgress->LevelNumber();
    // Kept for the "Level" line in Push, because after a win LevelNumber is already one higher
    // than the level that was played.
    _playedLevel = level;
    Analytics::DesignEvent(isWin ? fmt::format("LevelComplete{0}", level) : fmt::format("LevelFail{0}", level));
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffect(isWin ? _winClip : _defeatClip);
}

void FinishUI::Push() {
    ShowUI();
    for (auto& image : _gameResultImages) image->SetImage(_isWin);
    FightEndWords words = DescribeFightEnd(_fightEnd);
    if (_reasonText != nullptr) _reasonText->SetText(words.reason);
    // The win flag and the fight's end are stored separately, so the hint is blanked here on a
    // win, whatever the cause says.
    if (_hintText != nullptr) _hintText->SetText(_isWin ? "" : words.hint);
    if (_levelText != nullptr) _levelText->SetText(fmt::format("Level {0}", _playedLevel));
    if (_isWin) {
        // Must come before AddMoney, which takes the reward for the raised level: winning level 3
        // pays RewardFor(4).
        _playerProgress->SetLevelNumber(SaturatingAdd(_playerProgress->LevelNumber(), 1));
        const ResistanceData* buff = _resistanceData.get();
        // Money is paid when the arena has no buff or the player already has it; otherwise the
        // buff is unlocked and shown, and no money is added.
        if (buff == nullptr || _playerProgress->GetBuffsAvailabilty(buff->ResistanceName())) {
            AddMoney();
        } else {
            _playerProgress->SetBuffAvailable(buff->ResistanceName());
            _newBuffPanel->Init(buff);
        }
    }
    _background->SetAlpha(_backgroundAlpha);
    // Comes after the level and buff changes above, since the forecast depends on the new level.
    // It is stored after a defeat too.
    if (CurrentGameParams* params = CurrentGameParams::Instance()) params->NextWinPays = NextWinPays();
}

int FinishUI::NextWinPays() const {
    const int next = _playerProgress->LevelNumber();
    const ArenasSpawner* spawner = CurrentScene().FindFirst<ArenasSpawner>();
    // The value -1 means not known, for which the earn line names no amount.
    if (spawner == nullptr) return -1;
    const auto& arenas = spawner->ArenasVariants();
    // Arena numbers count from 1 and the list from 0. A number of 0 would wrap to a huge size_t,
    // which the bounds check below turns away.
    const size_t index = static_cast<size_t>(arena::ArenaNumberFor(next) - 1);
    if (index >= arenas.size() || arenas[index] == nullptr) return -1;
    // The first win of an arena whose buff the player does not have yet brings the buff instead.
    const ResistanceData* buff = arenas[index]->ResistanceData();
    if (buff != nullptr && !PlayerProgress::BuffAvailableAtLevel(buff->ResistanceName(), next)) return 0;
    // One level further, because that win will raise the level before it is paid. At level 4 this
    // gives RewardFor(5), the same sum AddMoney will then use.
    return RewardFor(SaturatingAdd(next, 1));
}

void FinishUI::AddMoney() {
    if (!_isWin) return;
    int reward = RewardFor(_playerProgress->LevelNumber());
    _playerProgress->SetPlayerMoney(SaturatingAdd(_playerProgress->PlayerMoney(), reward));
    // The panel shows the amount just won, not the player's total.
    _moneyText->SetText(fmt::format("{0}", reward));
    _moneyPanel->Show();
}

void FinishUI::LoadCharacterCreatorScene() {
    CurrentGameParams* params = CurrentGameParams::Instance();
    const CharacterData* hero = _characterData.get();
    // A won hero the player does not have yet is passed to the next scene through the shared
    // params. After a defeat, with no hero, or with one already available, the params are cleared
    // and the creator opens.
    if (hero != nullptr && _isWin && !_playerProgress->GetCharacterAvailabilty(hero->CharacterName())) {
        params->CharacterData = AssetRef<CharacterData>(hero);
        SceneManager::Load("NewCharacter");
    } else {
        params->Clear();
        SceneManager::Load("CharacterCreator");
    }
}

}  // namespace pf
