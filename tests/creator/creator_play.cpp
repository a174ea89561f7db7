/*
 * Prepares the creator scene and plays it by touch, at points computed from where things appear on
 * screen. Progress and screen size are set first, then LoadCreator runs, and parts are looked up
 * once they are on offer. OnZone picks from what Offered returns, and TapZone turns that part into
 * a screen point and taps it. Touch calls step frames themselves, so a test reads the scene after
 * the input was handled.
 */
#include "creator/creator_play.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/player_progress.h"
#include "engine/files.h"

namespace pf::test {

void CreatorPlay::WriteProgress(int money, int level, int arms, int legs) {
    Files::WriteTextAtomic(DataFile("PlayerProgress.txt"),
                           fmt::format("{{\"PlayerMoney\":{},\"LevelNumber\":{},\"NumberArms\":{},\"NumberLegs\":{}}}\n",
                                       money, level, arms, legs));
}

void CreatorPlay::RebootOnScreen(int w, int h, const float* safeArea) {
    EngineOptions o = DefaultOptions();
    o.windowWidth = w;
    o.windowHeight = h;
    if (safeArea) {
        o.safeAreaGiven = true;
        std::copy(safeArea, safeArea + 4, o.safeArea);
    }
    Reboot(o);
}

void CreatorPlay::LoadCreator() {
    LoadScene("CharacterCreator");
    Step();
}

std::vector<PartOfBody*> CreatorPlay::Offered() {
    std::vector<PartOfBody*> out;
    // Skips empty entries and parts already on their way out, so a part just chosen does not count
    // as offered.
    for (auto& p : creator().CurrentPartsOfBody())
        if (p != nullptr && !p->IsDestroying()) out.push_back(p.get());
    return out;
}

std::string CreatorPlay::Prompt() {
    GameObject* go = scene().FindBySceneId("selectText");
    return go ? go->GetComponent<Text>()->text() : "<no prompt>";
}

Vec2 CreatorPlay::ScreenPointOf(const Vec3& world) {
    Vec3 s = Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
}

Vec2 CreatorPlay::ScreenPointOf(PartOfBody& part) {
    return ScreenPointOf(part.GetComponent<BoxCollider>()->bounds().center());
}

Vec2 CreatorPlay::ScreenPointOf(const std::string& uiObjectId) {
    GameObject* go = scene().FindBySceneId(uiObjectId);
    // EXPECT, as ASSERT cannot be used in a function that returns a value; the test is marked
    // failed and goes on with point (0, 0).
    EXPECT_NE(go, nullptr) << uiObjectId;
    return go ? go->GetComponent<RectTransform>()->screenCenter() : Vec2(0);
}

void CreatorPlay::Drag(Vec2 a, Vec2 b, int moves) {
    TouchBegin(a);
    StepSeconds(0.15f);
    // With 12 moves the finger advances a twelfth of the way per frame, and the last one lands on
    // b, where it rests before the release.
    for (int i = 1; i <= moves; ++i) TouchMove(a + (b - a) * (float(i) / moves));
    StepSeconds(0.1f);
    TouchEnd(b);
    Step();
}

PartOfBody* CreatorPlay::OnZone(int zone) {
    GameObject* z = scene().FindBySceneId("zone" + std::to_string(zone));
    for (PartOfBody* p : Offered())
        if (p->transform().parent() == &z->transform()) return p;
    return nullptr;
}

const PartOfBodyData* CreatorPlay::TapZone(int zone) {
    PartOfBody* p = OnZone(zone);
    EXPECT_NE(p, nullptr) << "nothing offered on zone " << zone;
    if (!p) return nullptr;
    const PartOfBodyData* data = p->Data();
    Tap(ScreenPointOf(*p));
    return data;
}

}  // namespace pf::test
