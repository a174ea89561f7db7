// The analytics log, the analytics keeper's events and the social-network start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/analytics.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/social.h"
#include "services/fb_initializer.h"
#include "services/ga_instance.h"
#include "support/headless_game.h"

namespace pf {
namespace {

using nlohmann::json;

// Checks what the analytics layer records from two sides: the in-memory capture that SetUp turns
// on, and the log file in the data folder, which LogLines reads back as one parsed object per
// line. The keeper made by MakeGA sends progression and score events, while direct calls to
// Analytics send design and resource events. SocialTest builds on the same fixture, so the social
// start-up is watched through the same capture, with Step supplying the frame its callback waits
// for.
std::vector<json> LogLines(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(json::parse(line));
    return out;
}

// Capture starts before a keeper exists, so the session event caused by the first MakeGA is among
// the captured ones. Tests that count events exactly clear the capture first.
class AnalyticsTest : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        Analytics::StartCapture();
    }
    void TearDown() override {
        // Only some tests start a log capture, but all of them end here, so one left open by a
        // failed ASSERT is closed too.
        Log::StopCapture();
        HeadlessGame::TearDown();
    }
    GAInstance* MakeGA() { return CreateGameObject("analytics")->AddComponent<GAInstance>(); }
    // Needs at least one captured event, because back() on an empty container is undefined. The
    // result is a copy and stays valid after ClearCaptured.
    json Last() const { return Analytics::Captured().back().line; }
};

TEST_F(AnalyticsTest, KeeperEventsCarryTheExactStrings) {
    GAInstance* ga = MakeGA();
    // Seconds are written without trailing zeros: 12.5f becomes "12.5 sec" and 3.0f becomes "3
    // sec". A fail event puts its text between the level and the time.
    struct Case {
        std::function<void()> send;
        const char* status;
        json progression;
    } cases[] = {
        {[&] { ga->LevelStartedEvent(7, 12); }, "Start", {"CurrentLevel 7", "TotalLevel 12"}},
        {[&] { ga->LevelCompleteEvent(7, 12.5f); }, "Complete", {"CurrentLevel 7", "12.5 sec"}},
        {[&] { ga->LevelCompleteEvent(7, 3.0f); }, "Complete", {"CurrentLevel 7", "3 sec"}},
        {[&] { ga->LevelFailEvent(7, 40.25f, "Boss"); }, "Fail", {"CurrentLevel 7", "Boss", "40.25 sec"}},
        {[&] { ga->LevelStartedEvent(0, 1); }, "Start", {"CurrentLevel 0", "TotalLevel 1"}},
    };
    for (auto& c : cases) {
        Analytics::ClearCaptured();
        c.send();
        // A completion gives a single event here because no score keys are stored; with them,
        // resource events follow it, as the next test shows.
        ASSERT_EQ(Analytics::Captured().size(), 1u) << c.progression;
        json e = Last();
        EXPECT_EQ(e["kind"], "progression");
        EXPECT_EQ(e["status"], c.status);
        EXPECT_EQ(e["progression"], c.progression);
    }
    Analytics::ClearCaptured();
    Analytics::DesignEvent("LevelStart7");
    EXPECT_EQ(Last()["kind"], "design");
    EXPECT_EQ(Last()["event"], "LevelStart7");
}

TEST_F(AnalyticsTest, ScoreEventsFollowTheStoredKeys) {
    GAInstance* ga = MakeGA();
    struct Case {
        int scores, total;  // -1: key absent
        std::vector<std::pair<float, std::string>> expect;
    } cases[] = {
        {-1, -1, {}},
        {30, -1, {{30.0f, "CurrentScores"}}},
        {-1, 90, {{90.0f, "TotalScores"}}},
        {30, 90, {{30.0f, "CurrentScores"}, {90.0f, "TotalScores"}}},
    };
    for (auto& c : cases) {
        // Keeps one row's keys out of the next: the third row needs "Scores" absent although the
        // second has just stored 30.
        Prefs::DeleteAll();
        if (c.scores >= 0) Prefs::SetInt("Scores", c.scores);
        if (c.total >= 0) Prefs::SetInt("TotalScores", c.total);
        Analytics::ClearCaptured();
        ga->LevelCompleteEvent(2, 1.5f);
        const auto& sent = Analytics::Captured();
        // The progression event comes first and the score events follow, so entry i of expect is
        // matched with sent[i + 1]. With both keys stored, 1 + 2 = 3 events are required.
        ASSERT_EQ(sent.size(), 1 + c.expect.size());
        for (size_t i = 0; i < c.expect.size(); ++i) {
            const json& e = sent[i + 1].line;
            EXPECT_EQ(e["kind"], "resource");
            EXPECT_EQ(e["flow"], "Source");
            EXPECT_EQ(e["currency"], "Scores");
            EXPECT_EQ(e["amount"].get<float>(), c.expect[i].first);
            EXPECT_EQ(e["itemType"], "Count");
            EXPECT_EQ(e["itemId"], c.expect[i].second);
        }
    }
}

TEST_F(AnalyticsTest, OnlyTheFirstKeeperInitialisesAndAllSurviveSceneLoads) {
    GAInstance* first = MakeGA();
    GAInstance* second = MakeGA();
    EXPECT_EQ(GAInstance::Instance(), first);
    EXPECT_TRUE(Analytics::IsInitialized());
    int sessions = 0;
    // Each comparison adds 0 or 1. Both keepers were made under capture, so a second
    // initialisation would show up as a second session.
    for (auto& e : Analytics::Captured()) sessions += e.kind == "session";
    EXPECT_EQ(sessions, 1);
    EXPECT_TRUE(first->gameObject().persistent());
    EXPECT_TRUE(second->gameObject().persistent());
}

TEST_F(AnalyticsTest, FileGetsOneFlushedLinePerEventAndIsNeverRewritten) {
    std::string path = DataFile("analytics.jsonl");
    EXPECT_EQ(Analytics::LogPath(), path);
    { std::ofstream(path) << R"({"kind":"earlier run"})" << "\n"; }
    // The keeper's session line must be appended after the line already in the file, which gives
    // two.
    MakeGA();
    EXPECT_EQ(LogLines(path).size(), 2u);  // read back at once: flushed
    GAInstance::Instance()->LevelStartedEvent(3, 4);
    Analytics::ResourceEvent(Analytics::FlowType::Sink, "Money", 12.5f, "Arm", "Extra");
    auto lines = LogLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["kind"], "earlier run");
    EXPECT_EQ(lines[1]["kind"], "session");
    EXPECT_EQ(lines[2]["progression"], json({"CurrentLevel 3", "TotalLevel 4"}));
    EXPECT_EQ(lines[3]["flow"], "Sink");
    EXPECT_EQ(lines[3]["amount"], 12.5);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["session"], Analytics::SessionId());
        EXPECT_TRUE(lines[i]["time"].is_number());
        // Rules out a time counted from the start of the run, which would be far below this bound.
        EXPECT_GT(lines[i]["time"].get<double>(), 1.6e9);
    }
    EXPECT_FALSE(Analytics::SessionId().empty());
}

// A log about to pass its size limit is moved aside whole (replacing an older one) and the
// next line starts a new file.
TEST_F(AnalyticsTest, LogIsRotatedAtItsSizeLimit) {
    std::string path = DataFile("analytics.jsonl");
    std::string older = DataFile("analytics.1.jsonl");
    { std::ofstream(older) << R"({"kind":"oldest"})" << "\n"; }
    std::string line = R"({"kind":"earlier run","pad":")" + std::string(100, 'x') + "\"}\n";
    // A padded line is 29 + 100 + 3 = 132 bytes. The division rounds down, which leaves 300 bytes
    // plus less than one such line: room for the short event but not for the 600-character one.
    size_t lines = (Analytics::kRotateAtBytes - 300) / line.size();  // 300 to 430 bytes left
    {
        std::ofstream out(path);
        for (size_t i = 0; i < lines; ++i) out << line;
    }
    Analytics::DesignEvent("Small");
    EXPECT_EQ(LogLines(path).size(), 1u + lines) << "a line that fits goes on the same file";
    Analytics::DesignEvent(std::string(600, 'y'));
    auto fresh = LogLines(path);
    // The event that did not fit is the only line in the new file, so it was neither split nor
    // written to the old one.
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0]["event"], std::string(600, 'y'));
    auto moved = LogLines(older);
    // Only the padded lines and the small event may be here; the "oldest" line has gone with the
    // file that was replaced.
    ASSERT_EQ(moved.size(), 1u + lines);
    EXPECT_EQ(moved.back()["event"], "Small");
    EXPECT_LE(std::filesystem::file_size(older), Analytics::kRotateAtBytes);
}

class SocialTest : public AnalyticsTest {
protected:
    FBInitializer* MakeFB() { return CreateGameObject("social")->AddComponent<FBInitializer>(); }
    int SocialLines(const std::string& event) {
        int n = 0;
        // The kind is tested first, so "event" is looked up only in social lines and not in other
        // kinds, which may lack it.
        for (auto& e : Analytics::Captured()) n += e.kind == "social" && e.line["event"] == event;
        return n;
    }
};

TEST_F(SocialTest, StartUpCompletesOnTheNextFrameAndActivatesTheApp) {
    Log::StartCapture();
    MakeFB();
    EXPECT_FALSE(Social::IsInitialized());
    EXPECT_EQ(Social::ActivationCount(), 0);
    // One frame delivers the start-up callback, and activation comes with it rather than with the
    // component's creation.
    Step();
    EXPECT_TRUE(Social::IsInitialized());
    EXPECT_EQ(Social::ActivationCount(), 1);
    EXPECT_EQ(SocialLines("activateApp"), 1);
    // A later scene's initializer only activates, at once.
    MakeFB();
    EXPECT_EQ(Social::ActivationCount(), 2);
    Step();
    // A further frame must not add a delayed activation to the immediate one: the count goes 0, 1,
    // 2 and stays there.
    EXPECT_EQ(Social::ActivationCount(), 2);
    EXPECT_EQ(SocialLines("init"), 1);
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(SocialTest, FailedStartUpWritesTheInfoLineAndTheGameGoesOn) {
    Social::SetFailInit(true);
    Log::StartCapture();
    Ref<FBInitializer> fb(MakeFB());
    // Destroyed before the first step, so the failure arrives when the component's object is
    // already on its way out or gone.
    Destroy(&fb->gameObject());  // the callback must not need its scene object
    Step(3);
    EXPECT_FALSE(Social::IsInitialized());
    EXPECT_EQ(Social::ActivationCount(), 0);
    EXPECT_EQ(SocialLines("activateApp"), 0);
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_EQ(Log::Captured()[0], std::string("info: ") + FBInitializer::kInitFailedLine);
}

}  // namespace
}  // namespace pf
