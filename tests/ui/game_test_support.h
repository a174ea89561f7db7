// Helpers for the tests of the game screens, the hero-unlock scene and the whole loop: a progress
// file written before a scene loads, taps on real buttons through injected touches, and reading
// back the progress file and the analytics log.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "support/headless_game.h"

namespace pf::test {

// Where an object's drawn meshes reach on the screen, lowest and highest pixel row (y up); lo > hi
// when nothing of it is drawn.
struct ScreenSpan {
    float lo = 1e9f, hi = -1e9f;
};
inline ScreenSpan ScreenSpanOf(const GameObject& go, const Camera& cam) {
    ScreenSpan s;
    for (Renderer* r : go.GetComponentsInChildren<Renderer>(false)) {
        if (!r->enabled() || !r->drawnMesh()) continue;
        Bounds b = r->bounds();
        for (int i = 0; i < 8; ++i) {
            Vec3 c{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
            float y = cam.WorldToScreenPoint(c).y;
            s.lo = std::min(s.lo, y);
            s.hi = std::max(s.hi, y);
        }
    }
    return s;
}

class ScreensGame : public HeadlessGame {
protected:
    void WriteProgress(int money, int level, int arms = 1, int legs = 1) {
        std::ofstream(DataFile("PlayerProgress.txt"), std::ios::binary)
            << "{\"PlayerMoney\":" << money << ",\"LevelNumber\":" << level << ",\"NumberArms\":" << arms
            << ",\"NumberLegs\":" << legs << "}\n";
    }
    nlohmann::json Progress() {
        auto text = Files::ReadText(DataFile("PlayerProgress.txt"));
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }
    bool HeroAvailable(const std::string& name) {
        nlohmann::json p = Progress();
        for (auto& c : p["Characters"])
            if (c["CharacterName"] == name) return c["IsAvailability"].get<bool>();
        return false;
    }
    bool BuffAvailable(const std::string& name) {
        nlohmann::json p = Progress();
        for (auto& c : p["Buffs"])
            if (c["BuffName"] == name) return c["IsAvailability"].get<bool>();
        return false;
    }
    // Lines of analytics.jsonl of the given kind ("design", "progression"...).
    std::vector<nlohmann::json> AnalyticsLines(const std::string& kind) {
        std::vector<nlohmann::json> out;
        std::ifstream in(DataFile("analytics.jsonl"));
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            auto j = nlohmann::json::parse(line);
            if (j.value("kind", "") == kind) out.push_back(j);
        }
        return out;
    }
    std::vector<std::string> DesignEvents() {
        std::vector<std::string> out;
        for (auto& j : AnalyticsLines("design")) out.push_back(j["event"].get<std::string>());
        return out;
    }

    GameObject* Obj(const std::string& sceneId) {
        GameObject* g = scene().FindBySceneId(sceneId);
        EXPECT_NE(g, nullptr) << "no object " << sceneId;
        return g;
    }
    // The element's uniform scale: 0 while an AnimationsUI keeps it hidden, 1 when shown.
    float ScaleOf(const std::string& sceneId) {
        GameObject* g = Obj(sceneId);
        return g ? g->transform().localScale().x : -1.0f;
    }
    // A tap in the middle of an element, through the input queue like a finger.
    void TapOn(const std::string& sceneId) {
        GameObject* g = Obj(sceneId);
        ASSERT_NE(g, nullptr);
        auto* rect = g->GetComponent<RectTransform>();
        ASSERT_NE(rect, nullptr);
        Vec2 p = rect->screenRect().center();
        Input::InjectTouch(3, p, TouchPhase::Began);
        Input::InjectTouch(3, p, TouchPhase::Ended);
        Step(3);
    }
    bool PanelShown(const std::string& sceneId) {
        GameObject* g = Obj(sceneId);
        auto* canvas = g ? g->GetComponent<Canvas>() : nullptr;
        return canvas && canvas->enabled();
    }
};

}  // namespace pf::test
