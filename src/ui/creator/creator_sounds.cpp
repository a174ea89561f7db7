/*
 * Turns creator events into sound and motion. Start subscribes to part choices and to arm and leg
 * purchases, and OnDestroy removes the same handlers. A part choice only plays a clip, while a
 * purchase also restarts the flash and the money panel's punch, so quick purchases don't pile up
 * effects.
 */
#include "ui/creator/creator_sounds.h"

#include "creator/character_creator.h"
#include "data/player_progress.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "services/audio_manager.h"

namespace pf {

PF_REGISTER_COMPONENT(CreatorSounds);

void CreatorSounds::Describe(Fields& f) {
    f("_characterCreator", _characterCreator);
    f("_playerProgress", _playerProgress);
    f("_partChosenClip", _partChosenClip);
    f("_purchaseClip", _purchaseClip);
    f("_flash", _flash);
    f("_moneyPanel", _moneyPanel);
    f("_flashAlpha", _flashAlpha);
    f("_flashSeconds", _flashSeconds);
}

void CreatorSounds::Start() {
    if (_characterCreator != nullptr) _characterCreator->OnAddNewPartOfBody.Add(this, &CreatorSounds::OnPartChosen);
    if (_playerProgress != nullptr) {
        _playerProgress->OnAddArms.Add(this, &CreatorSounds::OnPurchase);
        _playerProgress->OnAddLegs.Add(this, &CreatorSounds::OnPurchase);
    }
}

void CreatorSounds::OnDestroy() {
    if (_characterCreator != nullptr) _characterCreator->OnAddNewPartOfBody.Remove(this, &CreatorSounds::OnPartChosen);
    if (_playerProgress != nullptr) {
        _playerProgress->OnAddArms.Remove(this, &CreatorSounds::OnPurchase);
        _playerProgress->OnAddLegs.Remove(this, &CreatorSounds::OnPurchase);
    }
}

void CreatorSounds::OnPartChosen(int) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffect(_partChosenClip);
}

void CreatorSounds::OnPurchase() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffect(_purchaseClip);
    // Ends a flash still running; two at once would both write the alpha each frame.
    StopAllRoutines();
    StartRoutine(Flash());
    if (GameObject* panel = _moneyPanel.get()) {
        // An unfinished tween from the last purchase would fight the new one over the scale, so it
        // is killed before the jump to 1.3.
        Tweens::KillAll(panel->transform());
        panel->transform().SetLocalScale(Vec3(1.3f, 1.3f, 1));
        Tweens::Scale(panel->transform(), Vec3(1, 1, 1), 0.3f);
    }
}

Routine CreatorSounds::Flash() {
    CanvasGroup* flash = _flash.get();
    if (!flash) co_return;
    float t = 0;
    // The alpha falls in a straight line: with the defaults it starts at 0.55 and is 0.275
    // halfway, at 0.175 seconds. A length of zero skips the loop, and with it the division.
    while (t < _flashSeconds) {
        flash->SetAlpha(_flashAlpha * (1 - t / _flashSeconds));
        t += Time::deltaTime();
        co_await NextFrame();
    }
    // The loop's last alpha is still above zero, so the overlay has to be cleared here.
    flash->SetAlpha(0);
}

}  // namespace pf
