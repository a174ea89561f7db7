// The panel at the end of a fight: victory or defeat looks, the money reward or the newly granted
// buff, and continue, which leads to the hero-unlock scene after a win that grants a hero the
// player does not have yet, and back to the creator otherwise. GameResultImageUI and NewBuffUI
// are its companions.
#pragma once
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/saturate.h"
#include "engine/scene.h"
#include "game/fight_end.h"
#include "panels/base_ui.h"

namespace pf {

class AnimationsUI;
class AudioClip;
class CanvasGroup;
class CharacterData;
class Image;
class PlayerProgress;
class ResistanceData;
class Text;
class Texture;

// A picture and a text that differ between victory and defeat.
class GameResultImageUI : public Component {
    PF_TYPE(GameResultImageUI)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void SetImage(bool isVictory);

private:
    Image* OwnImage();

    AssetRef<Texture> _victoryImage;
    AssetRef<Texture> _loseImage;
    std::string _victoryText;
    std::string _loseText;
    Ref<Text> _resultText;
    Ref<Image> _image;
};

// Presents a newly granted buff or resistance: its icon, what was won ("You won Ice
// protection!"), what it does and where it is used.
class NewBuffUI : public Component {
    PF_TYPE(NewBuffUI)
public:
    void Describe(Fields& f) override;
    void Init(const ResistanceData* resistanceData);
    // "IceProtection" -> "Ice protection".
    static std::string DisplayName(const std::string& name);
    // The description and the part of body that carries it.
    static std::string WhatItDoes(const ResistanceData& data);

private:
    Ref<Text> _nameText;
    Ref<Text> _descriptionText;
};

class FinishUI : public PanelUI {
    PF_TYPE(FinishUI)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;

    // Why the fight ended, for the line under the outcome (and the hint after a defeat).
    void SetFightEnd(const FightEnd& end) { _fightEnd = end; }

    // Keeps the outcome and the arena's rewards, sends "LevelComplete{n}" or "LevelFail{n}" with
    // the level just played, and plays the win or defeat sound.
    void SetResult(bool isWin, const ResistanceData* resistanceData, const CharacterData* characterData);
    // Shows the outcome; after a win raises the level number and either grants the arena's new
    // buff or pays the money reward.
    void Push() override;

    // Continue: the hero-unlock scene after a win whose hero is still locked, else the creator.
    void LoadCharacterCreatorScene();

    // Money for a win, with the level number already raised: 50 per level plus 175.
    static int RewardFor(int raisedLevelNumber) { return SaturatingAdd(SaturatingMul(raisedLevelNumber, 50), 175); }

    // What a win of the level to be played next pays, from its arena's reward and the level
    // rules: money, 0 for a buff instead, -1 when the scene holds no such arena. Push hands it on
    // to the creator's upgrade screen.
    int NextWinPays() const;

    bool IsWin() const { return _isWin; }
    const ResistanceData* Resistance() const;
    const CharacterData* Character() const;

private:
    void AddMoney();

    Ref<PlayerProgress> _playerProgress;
    std::vector<Ref<GameResultImageUI>> _gameResultImages;
    Ref<CanvasGroup> _background;
    Ref<AnimationsUI> _moneyPanel;
    Ref<NewBuffUI> _newBuffPanel;
    Ref<Text> _moneyText;
    Ref<Text> _reasonText;
    Ref<Text> _hintText;
    Ref<Text> _levelText;  // the level just played ("Level 3")
    int _playedLevel = 1;
    FightEnd _fightEnd;
    float _backgroundAlpha = 0.5f;
    AssetRef<AudioClip> _winClip;
    AssetRef<AudioClip> _defeatClip;
    AssetRef<ResistanceData> _resistanceData;
    AssetRef<CharacterData> _characterData;
    bool _isWin = false;
};

}  // namespace pf
