#include "ui/game/game_ui.h"

#include <algorithm>
#include <cmath>

#include "data/character_data.h"
#include "data/resistance_data.h"
// Complete types first: the arena header reads them inline.
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "game/label_layout.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "ui/game/finish_ui.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"
#include "panels/game_ui_setter.h"

namespace pf {

PF_REGISTER_COMPONENT(GameUI);

void GameUI::Describe(Fields& f) {
    f.Required("_gameUISetter", _gameUISetter);
    f("_finishUI", _finishUI);
    f("_character", _character);
    f.Required("_levelUpPanel", _levelUpPanel);
    f.Required("_needMoreLevelPanel", _needMoreLevelPanel);
    f("_needMoreLevelReason", _needMoreLevelReason);
    f("_joystick", _joystick);
    f("_warmUpPanel", _warmUpPanel);
    f("_warmUpText", _warmUpText);
}

void GameUI::Start() {
    _character->OnFinishGame.Add(this, &GameUI::PushFinishUI);
    _character->OnLevelUp.Add(this, &GameUI::ShowLevelUpPanel);
    _character->OnNeedMoreLevel.Add(this, &GameUI::ShowNeedMoreLevelPanel);
    following_ = true;
    if (auto* rect = _levelUpPanel->GetComponent<RectTransform>()) levelUpY_ = rect->anchoredPosition().y;
    if (auto* rect = _needMoreLevelPanel->GetComponent<RectTransform>()) needMoreY_ = rect->anchoredPosition().y;
    for (size_t i = 0; i < warmUpLines_.size(); ++i) warmUpLines_[i] = WarmUpLine(static_cast<int>(i) + 1);
    // The label's own string takes the longest line now: the countdown then copies into it.
    if (_warmUpText != nullptr) _warmUpText->SetText(warmUpLines_.back());
    Canvas* canvas = parentCanvas();
    if (!canvas || !canvas->enabled()) SetJoystick(false);
}

void GameUI::Push() {
    ShowUI();
    SetJoystick(true);
    if (!warmedUp_ && _warmUpPanel != nullptr && _warmUpText != nullptr) StartRoutine(CountingWarmUp());
    warmedUp_ = true;
}

void GameUI::Show() {
    ShowUI();
    SetJoystick(true);
}

void GameUI::Pop() {
    SetJoystick(false);
    HideUI();
}

void GameUI::Hide() {
    UnfollowEvents();
    SetJoystick(false);
    HideUI();
}

void GameUI::SetJoystick(bool on) {
    if (Joystick* stick = _joystick.get()) stick->SetEnabled(on);
}

void GameUI::UnfollowEvents() {
    following_ = false;
    // The hero may already be gone when the scene is being torn down.
    if (_character == nullptr) return;
    _character->OnFinishGame.Remove(this, &GameUI::PushFinishUI);
    _character->OnLevelUp.Remove(this, &GameUI::ShowLevelUpPanel);
    _character->OnNeedMoreLevel.Remove(this, &GameUI::ShowNeedMoreLevelPanel);
}

void GameUI::ShowLevelUpPanel(int level) {
    // Every enemy contact repeats the hero's level; only a new level is announced.
    if (currentLevel < level) StartRoutine(ShowingLevelUpPanel());
    // The value starts at 1, so a hero at level 1 gets no notice and level 2 is the first one
    // announced.
    currentLevel = level;
}

std::string GameUI::NeedMoreLevelReason(int bonusLevel, int heroLevel) {
    return "Bonus level " + std::to_string(bonusLevel) + " > your level " + std::to_string(heroLevel);
}

void GameUI::ShowNeedMoreLevelPanel() {
    if (_needMoreLevelReason != nullptr && _character != nullptr) {
        int bonusLevel = _character->RefusedBonusLevel();
        // A refused level of zero or less blanks the text, so the reason from an earlier refusal
        // does not stay on the panel. The notice itself is started either way.
        _needMoreLevelReason->SetText(bonusLevel > 0 ? NeedMoreLevelReason(bonusLevel, _character->Level()) : "");
    }
    StartRoutine(ShowingNeedMoreLevelPanel());
}

void GameUI::PlaceNotice(AnimationsUI& notice, float homeY, AnimationsUI& other) {
    other.Hide();
    auto* rect = notice.GetComponent<RectTransform>();
    Camera* cam = Camera::main();
    if (!rect || !cam || _character == nullptr) return;
    // The hero from its feet to the top of its label, in screen pixels (y up).
    float lo = cam->WorldToScreenPoint(_character->transform().position()).y, hi = lo;
    if (const auto* label = _character->gameObject().GetComponentInChildren<ScreenKeeper>()) {
        const UiRect& home = label->HomeBox();  // over the hero's head, wherever notices pushed it
        lo = std::min(lo, home.y);
        hi = std::max(hi, home.y + home.height);
    }
    // The notice hangs from the top of the safe area (its parent's top edge).
    const float top = Screen::safeArea().y + Screen::safeArea().w, scale = Canvas::ScaleFactor();
    const float half = rect->sizeDelta().y * 0.5f;
    const float bottom = top + (homeY - half) * scale, upper = top + (homeY + half) * scale;
    const bool covers = hi > bottom && lo < upper;
    rect->SetAnchoredPosition(Vec2(rect->anchoredPosition().x, covers ? homeY - kNoticeLowerBy : homeY));
}

Routine GameUI::ShowingLevelUpPanel() {
    PlaceNotice(*_levelUpPanel, levelUpY_, *_needMoreLevelPanel);
    _levelUpPanel->Show();
    co_await Seconds(kNoticeSeconds);
    _levelUpPanel->Hide();
}

Routine GameUI::ShowingNeedMoreLevelPanel() {
    PlaceNotice(*_needMoreLevelPanel, needMoreY_, *_levelUpPanel);
    _needMoreLevelPanel->Show();
    co_await Seconds(kNoticeSeconds);
    _needMoreLevelPanel->Hide();
}

std::string GameUI::WarmUpLine(int secondsLeft) {
    return "Grab bonuses! Blows count in " + std::to_string(secondsLeft);
}

// Pushed as the fight starts, on the frame the hero's own wait for blows begins: one line a
// second until blows count (or the fight is over first).
Routine GameUI::CountingWarmUp() {
    _warmUpPanel->Show();
    const int seconds = std::min(static_cast<int>(std::ceil(Character::kActionDelaySeconds)),
                                 static_cast<int>(warmUpLines_.size()));
    for (int left = seconds; left > 0 && following_ && _character != nullptr && !_character->IsAction(); --left) {
        _warmUpText->SetText(warmUpLines_[left - 1]);
        co_await Seconds(1.0f);
    }
    _warmUpPanel->Hide();
}

void GameUI::PushFinishUI(bool isWin) {
    UnfollowEvents();
    // The variant the start-up switched on is the only active one.
    Arena* arena = Engine::Get().scene().FindFirst<Arena>();
    if (_character != nullptr) _finishUI->SetFightEnd(_character->LastFightEnd());
    _finishUI->SetResult(isWin, arena ? arena->ResistanceData() : nullptr, arena ? arena->CharacterData() : nullptr);
    _gameUISetter->Push(_finishUI.get());
}

}  // namespace pf
