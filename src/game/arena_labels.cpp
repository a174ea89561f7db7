/*
 * Turns comparisons with the hero into colours: a badge reads green or red by level, the hero's
 * label prints its own level, and a bomb's sign shows whether the hero resists it. The helpers in
 * namespace arena hold the rules, and LevelBadge and BombBadge apply the results to their texts,
 * images and renderers. LevelBadge and HeroLevelLabel poll after each update and remember the last
 * levels shown, which spares a rewrite while nothing changes. BombBadge decides once, in Start.
 */
#include "game/arena_labels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "arena/arena_rules.h"
#include "game/character.h"
#include "game/character_ui.h"
#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "enemies/simple_enemy.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(LevelBadge);
PF_REGISTER_COMPONENT(HeroLevelLabel);
PF_REGISTER_COMPONENT(BombBadge);

namespace arena {

namespace {
const Color kSafe{0.35f, 1.0f, 0.4f, 1.0f};
const Color kDanger{1.0f, 0.27f, 0.22f, 1.0f};
}  // namespace

// A negative resistance never matches, whatever ProtectingResistance gives for the bomb.
bool HeroResists(int resistanceType, int bombType) {
    return resistanceType >= 0 && ProtectingResistance(bombType) == resistanceType;
}

Color LevelLabelColor(int level, int heroLevel) { return IsSafeForHero(level, heroLevel) ? kSafe : kDanger; }

// Built from the label colour so that ring and text cannot disagree: the safe green (0.35, 1.0,
// 0.4) becomes (0.28, 0.8, 0.32), with alpha kept at 1.
Color LevelRingColor(int level, int heroLevel) {
    Color c = LevelLabelColor(level, heroLevel);
    return Color(c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, 1.0f);
}

}  // namespace arena

namespace {
// Searches the scene only while the cache is empty. The result can still be null, so callers must
// test it.
Character* FindHero(Ref<Character>& cache) {
    if (cache == nullptr) cache = Ref<Character>(Engine::Get().scene().FindFirst<Character>());
    return cache.get();
}
}  // namespace

void LevelBadge::Describe(Fields& f) {
    f("_text", _text);
    f("_ring", _ring);
    f("_fill", _fill);
    f("_showNumber", _showNumber);
}

// Runs the first pass at once, so the colours and ShowsSafe are right without waiting for the next
// LateUpdate.
void LevelBadge::Start() { LateUpdate(); }

int LevelBadge::OwnerLevel() const {
    if (auto* enemy = GetComponentInParent<SimpleEnemy>()) return enemy->Level();
    if (auto* bonus = GetComponentInParent<LevelUpBonus>()) return bonus->Level();
    return 0;
}

void LevelBadge::LateUpdate() {
    Character* hero = FindHero(_hero);
    int heroLevel = hero ? hero->Level() : 1;
    // NOTE: the badge and so every object above it is active here: the owner found stays the one
    // OwnerLevel would find until an enemy or a bonus comes or goes or an object changes parent.
    const Owner& owner = _owner.GetOf<SimpleEnemy, LevelUpBonus>([&] {
        Owner found{Ref<SimpleEnemy>(GetComponentInParent<SimpleEnemy>()), {}};
        // A bonus is looked for only when no enemy is found, the same precedence as in OwnerLevel.
        if (!found.enemy) found.bonus = Ref<LevelUpBonus>(GetComponentInParent<LevelUpBonus>());
        return found;
    });
    // Without an owner the level is 0, which reads safe against a hero of level 1 or more.
    int level = owner.enemy ? owner.enemy->Level() : owner.bonus ? owner.bonus->Level() : 0;
    // Both remembered levels start at -1, so the first pass gets through to Apply for ordinary
    // levels.
    if (level == _shownLevel && heroLevel == _shownHeroLevel) return;
    Apply(level, heroLevel);
}

void LevelBadge::Apply(int level, int heroLevel) {
    _shownLevel = level;
    _shownHeroLevel = heroLevel;
    _safe = arena::IsSafeForHero(level, heroLevel);
    if (Text* t = _text.get()) {
        t->SetColor(arena::LevelLabelColor(level, heroLevel));
        if (_showNumber) t->SetText(std::to_string(level));
    }
    if (Renderer* ring = _ring.get()) ring->SetColor(arena::LevelRingColor(level, heroLevel));
    for (auto& f : _fill)
        if (Image* image = f.get()) image->SetColor(arena::LevelRingColor(level, heroLevel));
}

void HeroLevelLabel::Describe(Fields& f) {
    f("_character", _character);
    f("_text", _text);
}

void HeroLevelLabel::Start() {
    if (Character* hero = _character.get()) hero->OnFinishGame.Add(this, &HeroLevelLabel::OnFinish);
}

void HeroLevelLabel::OnFinish(bool) {
    gameObject().SetActive(false);
}

void HeroLevelLabel::LateUpdate() {
    Character* hero = _character.get();
    Text* text = _text.get();
    if (!hero || !text) return;
    // The broken hero has no level to show.
    if (hero->IsDead()) {
        text->SetText("");
        return;
    }
    // Text is rebuilt only when the level differs from the last one written; -1 at the start lets
    // level 1 through.
    if (hero->Level() == _shown) return;
    _shown = hero->Level();
    text->SetText(LevelLabel(_shown));
}

void BombBadge::Describe(Fields& f) {
    f("_back", _back);
    f("_heart", _heart);
    f("_bomb", _bomb);
}

void BombBadge::Start() {
    auto* bomb = GetComponentInParent<Bomb>();
    // None stays in force when there are no game parameters or they hold no resistance.
    int resistance = static_cast<int>(ResistanceData::Type::None);
    if (CurrentGameParams* params = CurrentGameParams::Instance(); params && params->ResistanceData.get())
        resistance = static_cast<int>(params->ResistanceData->ResistanceType());
    // The resistance is read only here, so a later change of it would not recolour this badge.
    _harmless = bomb && arena::HeroResists(resistance, static_cast<int>(bomb->CurrentBombType()));
    if (Image* back = _back.get()) back->SetColor(_harmless ? Color(0.2f, 0.7f, 0.3f, 0.9f) : Color(0.75f, 0.1f, 0.08f, 0.9f));
    if (Image* heart = _heart.get()) heart->SetEnabled(_harmless);
    // Pale and calm: the glow of a harmful bomb is its warning.
    if (Renderer* r = _bomb.get()) r->SetColor(_harmless ? Color(0.45f, 0.6f, 0.45f, 1.0f) : Color(1, 1, 1, 1));
}

}  // namespace pf
