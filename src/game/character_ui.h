// The hero's bars: the level panel ("Level - 4"), the health bar ("2/3") and the icons of the buff
// and the resistance brought from the creator. Set up by the hero when it starts; hidden when the
// level ends.
#pragma once
#include <string>

#include "engine/scene.h"

namespace pf {

class Character;
class AnimationsUI;
class Image;
class Text;

class HealthBarUI : public Component {
    PF_TYPE(HealthBarUI)
public:
    void Describe(Fields& f) override;
    void Init(Character* character);
    void SetHealth(int health);
    void Hide();
    int MaxHealth() const { return _maxHealth; }
    // What the bar shows: its label and its fill fraction.
    std::string HealthText() const;
    float Fill() const;

private:
    Ref<Image> _bar;
    Ref<Text> _healthText;
    Ref<Character> _character;
    int _maxHealth = 0;
};

class CharacterUI : public Component {
    PF_TYPE(CharacterUI)
public:
    void Describe(Fields& f) override;
    void Init();
    void SetLevelText(int level);
    void HideLevelPanel(bool isWin);
    void OnDisable() override;

private:
    Ref<Character> _character;
    Ref<AnimationsUI> _levelPanel;
    Ref<HealthBarUI> _healthBarUI;
    Ref<Text> _levelText;
    Ref<Image> _buffImage;
    Ref<Image> _resistanceImage;
    Ref<AnimationsUI> _buffImageAnimation;
    Ref<AnimationsUI> _resistanceImageAnimation;
};

// "Level - {0}" and "{0}/{1}" as the bars show them.
std::string LevelLabel(int level);
std::string HealthLabel(int health, int maxHealth);

}  // namespace pf
