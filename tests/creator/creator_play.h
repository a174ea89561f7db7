// Playing the creator scene with scripted touches: taps, drags and screen points of scene things.
#pragma once
#include <string>

#include "creator/character_creator.h"
#include "creator/character_model.h"
#include "creator/part_of_body.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "support/headless_game.h"

namespace pf::test {

class CreatorPlay : public HeadlessGame {
protected:
    // Writes a progress file before the scene loads (money, level number, counts).
    void WriteProgress(int money, int level, int arms = 1, int legs = 1);
    void LoadCreator();
    // Boots again on a screen of that size, with a safe area when one is given (x, y, w, h).
    void RebootOnScreen(int w, int h, const float* safeArea = nullptr);

    CharacterCreator& creator() { return *scene().FindFirst<CharacterCreator>(); }
    CharacterModel& model() { return *scene().FindFirst<CharacterModel>(); }
    std::vector<PartOfBody*> Offered();
    std::string Prompt();

    // Where the camera sees the middle of a part's box.
    Vec2 ScreenPointOf(PartOfBody& part);
    Vec2 ScreenPointOf(const Vec3& world);
    Vec2 ScreenPointOf(const std::string& uiObjectId);

    void TouchBegin(Vec2 p) { Input::InjectTouch(0, p, TouchPhase::Began); Step(); }
    void TouchMove(Vec2 p) { Input::InjectTouch(0, p, TouchPhase::Moved); Step(); }
    void TouchEnd(Vec2 p) { Input::InjectTouch(0, p, TouchPhase::Ended); Step(); }
    void Tap(Vec2 p) { TouchBegin(p); TouchEnd(p); Step(); }
    void TapUi(const std::string& id) { Tap(ScreenPointOf(id)); }
    // Presses at a, holds past the drag delay, moves in steps to b, holds, releases at b.
    void Drag(Vec2 a, Vec2 b, int moves = 12);
    // Waits until the offered parts have grown in and can be touched.
    void WaitForOffer() { StepSeconds(0.7f); }
    // Taps the offered part of a zone (0, 1, 2) and returns its data. A tap that chooses the part
    // clears the offer at the end of that frame, so the part itself is gone once this returns.
    const PartOfBodyData* TapZone(int zone);
    PartOfBody* OnZone(int zone);
};

}  // namespace pf::test
