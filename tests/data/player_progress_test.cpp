// Player progress: the file's bytes, the counters read from it, the availability derived from the
// level number, the two purchases and broken files.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "data/player_progress.h"
#include "engine/files.h"
#include "engine/log.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Tests player progress by putting a save file in place, loading it through a new component, and
// comparing the getters with the file afterwards. Load() writes its result back, so many tests
// check both the object and the disk. Counters come from the file, but availability is worked out
// again from the level at load, whatever the file claims. Setters and purchases save before their
// listeners run, which the tests prove by reading the file inside the listener. The name lists
// here give the expected order of the file's arrays.
const char* const kHeroes[] = {"CaptainAmerika", "IronMan", "Superman", "Spider", "Batman"};
// Tests address entries by position, such as index 5 for Speed here or index 4 for Batman above,
// so a change of order must be carried into them.
const char* const kBuffs[] = {"IceProtection", "FireProtection", "Damage", "PoisonProtection", "Health", "Speed"};

class ProgressTest : public test::HeadlessGame {
protected:
    PlayerProgress* MakeProgress() { return CreateGameObject("progress")->AddComponent<PlayerProgress>(); }
    // The text is on disk before the component loads. In a loop, each round replaces the file the
    // previous round left and gets a component of its own.
    PlayerProgress* LoadFrom(const std::string& text) {
        WriteFile(text);
        PlayerProgress* p = MakeProgress();
        p->Load();
        return p;
    }
    // Binary mode keeps the bytes exactly as given, which the comparison with a kept broken file
    // needs. The stream is a temporary, so it is closed and flushed at the end of the statement,
    // before Load() reads the file.
    void WriteFile(const std::string& text) { std::ofstream(DataFile("PlayerProgress.txt"), std::ios::binary) << text; }
    // The fallback text is not valid JSON, so when the file is absent FileJson() throws and the
    // test fails instead of comparing empty values.
    std::string FileText() { return Files::ReadText(DataFile("PlayerProgress.txt")).value_or("<missing>"); }
    nlohmann::json FileJson() { return nlohmann::json::parse(FileText()); }
    void UseAssets(const std::string& dir) {
        EngineOptions o = DefaultOptions();
        o.assetsDir = dir;
        Reboot(o);
    }
    // Leaves out the Characters and Buffs arrays, so availability seen after loading such a file
    // can't have been read from it.
    static std::string Counters(int money, int level, int arms, int legs) {
        return "{\"PlayerMoney\":" + std::to_string(money) + ",\"LevelNumber\":" + std::to_string(level) +
               ",\"NumberArms\":" + std::to_string(arms) + ",\"NumberLegs\":" + std::to_string(legs) + "}";
    }
};

TEST_F(ProgressTest, FirstStartWritesTheStartDataLine) {
    UseAssets(std::string(PARTFORGE_TEST_FIXTURES) + "/data");  // heroes IronMan, Spider; buff Speed
    MakeProgress()->Load();
    // Comparing raw text also covers key order, the lack of spaces and the final newline, which a
    // comparison of parsed JSON would miss.
    EXPECT_EQ(FileText(),
              "{\"PlayerMoney\":100,\"LevelNumber\":1,\"NumberArms\":1,\"NumberLegs\":1,"
              "\"Characters\":[{\"CharacterName\":\"IronMan\",\"IsAvailability\":true},"
              "{\"CharacterName\":\"Spider\",\"IsAvailability\":false}],"
              "\"Buffs\":[{\"BuffName\":\"Speed\",\"IsAvailability\":false}]}\n");
}

TEST_F(ProgressTest, FirstStartWithTheGamesHeroesAndBuffs) {
    PlayerProgress* p = MakeProgress();
    p->Load();
    const auto& d = p->PlayerProgressData();
    EXPECT_EQ(d.PlayerMoney, 100);
    EXPECT_EQ(d.LevelNumber, 1);
    EXPECT_EQ(d.NumberArms, 1);
    EXPECT_EQ(d.NumberLegs, 1);
    auto j = FileJson();
    // The size is asserted before indexing because operator[] on a non-const JSON array adds null
    // entries for an index past the end instead of failing.
    ASSERT_EQ(j["Characters"].size(), std::size(kHeroes));
    for (size_t i = 0; i < std::size(kHeroes); ++i) {
        EXPECT_EQ(j["Characters"][i]["CharacterName"], kHeroes[i]);
        // The first three heroes are open from the start: indexes 0 to 2 give true, Spider at 3
        // and Batman at 4 give false.
        EXPECT_EQ(j["Characters"][i]["IsAvailability"], i < 3) << kHeroes[i];
    }
    ASSERT_EQ(j["Buffs"].size(), std::size(kBuffs));
    for (size_t i = 0; i < std::size(kBuffs); ++i) {
        EXPECT_EQ(j["Buffs"][i]["BuffName"], kBuffs[i]);
        EXPECT_EQ(j["Buffs"][i]["IsAvailability"], false) << kBuffs[i];
    }
}

TEST_F(ProgressTest, LevelNumberDecidesWhichHeroesAndBuffsAreAvailable) {
    struct Case {
        int level;
        std::set<std::string> extraHeroes;  // beyond the three starting heroes
        std::set<std::string> buffs;
    };
    // The rows show where each unlock begins: IceProtection at 2, FireProtection at 4, Damage at
    // 5, Spider at 6, PoisonProtection at 7, Health at 10, Batman at 11 and Speed at 12. Levels 3
    // and 9 show that nothing new opens there, and -3 and 0 give the same answers as level 1.
    const Case cases[] = {
        {-3, {}, {}},
        {0, {}, {}},
        {1, {}, {}},
        {2, {}, {"IceProtection"}},
        {3, {}, {"IceProtection"}},
        {4, {}, {"IceProtection", "FireProtection"}},
        {5, {}, {"IceProtection", "FireProtection", "Damage"}},
        {6, {"Spider"}, {"IceProtection", "FireProtection", "Damage"}},
        {7, {"Spider"}, {"IceProtection", "FireProtection", "Damage", "PoisonProtection"}},
        {9, {"Spider"}, {"IceProtection", "FireProtection", "Damage", "PoisonProtection"}},
        {10, {"Spider"}, {"IceProtection", "FireProtection", "Damage", "PoisonProtection", "Health"}},
        {11, {"Spider", "Batman"}, {"IceProtection", "FireProtection", "Damage", "PoisonProtection", "Health"}},
        {12, {"Spider", "Batman"},
         {"IceProtection", "FireProtection", "Damage", "PoisonProtection", "Health", "Speed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        PlayerProgress* p = LoadFrom(Counters(7, c.level, 2, 3));
        // Loading keeps 0 and -3 as they are. SetLevelNumber() differs, as it stores 0 as 1.
        EXPECT_EQ(p->LevelNumber(), c.level);
        auto j = FileJson();
        ASSERT_EQ(j["Characters"].size(), std::size(kHeroes));
        ASSERT_EQ(j["Buffs"].size(), std::size(kBuffs));
        for (size_t i = 0; i < std::size(kHeroes); ++i) {
            // At level 6, Spider (index 3) is wanted through extraHeroes while Batman (index 4) is
            // not; indexes 0 to 2 are wanted whatever the level.
            bool want = i < 3 || c.extraHeroes.count(kHeroes[i]);
            EXPECT_EQ(p->GetCharacterAvailabilty(kHeroes[i]), want) << kHeroes[i];
            EXPECT_EQ(j["Characters"][i]["IsAvailability"], want) << kHeroes[i] << " in the file";
        }
        for (size_t i = 0; i < std::size(kBuffs); ++i) {
            bool want = c.buffs.count(kBuffs[i]) > 0;
            EXPECT_EQ(p->GetBuffsAvailabilty(kBuffs[i]), want) << kBuffs[i];
            EXPECT_EQ(j["Buffs"][i]["IsAvailability"], want) << kBuffs[i] << " in the file";
        }
        EXPECT_EQ(j["PlayerMoney"], 7);
        EXPECT_EQ(j["NumberArms"], 2);
        EXPECT_EQ(j["NumberLegs"], 3);
    }
}

TEST_F(ProgressTest, HandEditedArraysAreRebuiltFromTheRules) {
    // Level 3 opens IceProtection and no hero beyond the first three, so the arrays here
    // contradict the rules in several ways: a locked hero marked open, listed twice, an unknown
    // name, and a locked buff marked open. The counters next to them are still taken from the
    // file.
    PlayerProgress* p = LoadFrom(
        "{\"PlayerMoney\":40,\"LevelNumber\":3,\"NumberArms\":1,\"NumberLegs\":1,"
        "\"Characters\":[{\"CharacterName\":\"Batman\",\"IsAvailability\":true},"
        "{\"CharacterName\":\"Batman\",\"IsAvailability\":true},{\"CharacterName\":\"Ghost\",\"IsAvailability\":true}],"
        "\"Buffs\":[{\"BuffName\":\"Speed\",\"IsAvailability\":true}]}");
    EXPECT_FALSE(p->GetCharacterAvailabilty("Batman"));
    // The unknown entry is dropped on load, and asking for a name that isn't in the list gives
    // false.
    EXPECT_FALSE(p->GetCharacterAvailabilty("Ghost"));
    EXPECT_FALSE(p->GetBuffsAvailabilty("Speed"));
    EXPECT_TRUE(p->GetBuffsAvailabilty("IceProtection"));
    auto j = FileJson();
    ASSERT_EQ(j["Characters"].size(), std::size(kHeroes));
    for (size_t i = 0; i < std::size(kHeroes); ++i) EXPECT_EQ(j["Characters"][i]["CharacterName"], kHeroes[i]);
    ASSERT_EQ(j["Buffs"].size(), std::size(kBuffs));
    EXPECT_EQ(j["Buffs"][5]["IsAvailability"], false);
    EXPECT_EQ(j["PlayerMoney"], 40);
}

// Counters follow the reader rules; numbers beyond the int range load as the nearest int, and limb
// counts as the nearest count a hero can have (1 to 4).
TEST_F(ProgressTest, CountersFollowTheReaderRulesWithinTheirRanges) {
    struct Case {
        const char* name;
        std::string text;
        // The values expected after loading, in the order money, level, arms, legs. They must hold
        // in the object and in the rewritten file.
        int money, level, arms, legs;
    };
    // A missing counter reads as 0, which limbs then raise to 1. Fractions are cut: 12.7 gives 12,
    // and 0.5 gives 0 and then 1 arm. The level "5" is text, so it falls back to the start value
    // 1. Limits must apply before narrowing: 4294967297 is 2^32 + 1 and would wrap to 1 in 32
    // bits, but 4 is expected; 18446744073709551615 would turn into -1 as a signed number and end
    // as 1 leg instead of 4.
    const Case cases[] = {
        {"no keys", "{}", 0, 0, 1, 1},
        {"only the level", "{\"LevelNumber\":4}", 0, 4, 1, 1},
        {"split over lines", "{\n\"PlayerMoney\": 250,\n\"LevelNumber\": 6,\n\"NumberArms\": 3,\n\"NumberLegs\": 2\n}\n", 250,
         6, 3, 2},
        {"odd values", "{\"PlayerMoney\":12.7,\"LevelNumber\":\"5\",\"NumberArms\":-2,\"NumberLegs\":2000000000}", 12, 1,
         1, 4},
        {"beyond the int range", "{\"PlayerMoney\":3000000000,\"LevelNumber\":-3000000000,\"NumberArms\":4294967297,"
                                 "\"NumberLegs\":18446744073709551615}", INT_MAX, INT_MIN, 4, 4},
        {"huge and tiny doubles", "{\"PlayerMoney\":1e308,\"LevelNumber\":-1e308,\"NumberArms\":0.5,\"NumberLegs\":4.9}",
         INT_MAX, INT_MIN, 1, 4},
        {"edges of the int range", "{\"PlayerMoney\":2147483647,\"LevelNumber\":-2147483648,\"NumberArms\":0,"
                                   "\"NumberLegs\":5}", INT_MAX, INT_MIN, 1, 4},
        {"lists of another shape", "{\"PlayerMoney\":5,\"LevelNumber\":2,\"NumberArms\":1,\"NumberLegs\":1,"
                                   "\"Characters\":7,\"Buffs\":[1,\"x\"]}", 5, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerProgress* p = LoadFrom(c.text);
        const auto& d = p->PlayerProgressData();
        EXPECT_EQ(d.PlayerMoney, c.money);
        EXPECT_EQ(d.LevelNumber, c.level);
        EXPECT_EQ(d.NumberArms, c.arms);
        EXPECT_EQ(d.NumberLegs, c.legs);
        // The file is read again after the load, so it must now hold the limited values, not the
        // numbers that were written to it.
        auto j = FileJson();
        EXPECT_EQ(j["PlayerMoney"], c.money);
        EXPECT_EQ(j["LevelNumber"], c.level);
        EXPECT_EQ(j["NumberArms"], c.arms);
        EXPECT_EQ(j["NumberLegs"], c.legs);
        EXPECT_EQ(j["Characters"].size(), std::size(kHeroes));
        EXPECT_EQ(j["Buffs"].size(), std::size(kBuffs));
        // The starting heroes stay open even in the rows where the level loads as INT_MIN.
        EXPECT_TRUE(p->GetCharacterAvailabilty("IronMan"));
    }
}

TEST_F(ProgressTest, LevelNumberSetterStoresZeroAsOneAndSaves) {
    // Pairs of the value passed in and the value stored. Zero alone is replaced; the negative
    // level goes through unchanged.
    const std::pair<int, int> cases[] = {{0, 1}, {-3, -3}, {1, 1}, {8, 8}};
    PlayerProgress* p = MakeProgress();
    p->Load();
    int moneyEvents = 0;
    // Added after Load(), so the count covers the level changes alone. It must still be 0 at the
    // end, as setting the level is not a money change.
    p->OnChangedPlayerMoney.Add([&] { ++moneyEvents; });
    for (auto [written, stored] : cases) {
        p->SetLevelNumber(written);
        EXPECT_EQ(p->LevelNumber(), stored) << written;
        EXPECT_EQ(FileJson()["LevelNumber"], stored) << written;
    }
    EXPECT_EQ(moneyEvents, 0);
}

TEST_F(ProgressTest, MoneySetterSavesBeforeItTellsTheListeners) {
    PlayerProgress* p = MakeProgress();
    p->Load();
    // A value the file never holds here, so a listener that isn't called fails the last check.
    int seenInFile = -1;
    // Reads the file at the moment of the event. If the event came before the save, it would see
    // the starting 100 instead of 375.
    p->OnChangedPlayerMoney.Add([&] { seenInFile = FileJson()["PlayerMoney"]; });
    p->SetPlayerMoney(375);
    EXPECT_EQ(p->PlayerMoney(), 375);
    EXPECT_EQ(seenInFile, 375);
}

TEST_F(ProgressTest, PurchasesSpendMoneyAndRaiseTheirEventsInOrder) {
    struct Case {
        const char* name;
        bool arm;
        int money, price;
        bool bought;
    };
    // The rows sit around the price limit: a price equal to the money is accepted (250 - 250
    // leaves 0), one coin more is refused, and a price of 0 works even with no money.
    const Case cases[] = {
        {"arm for all the money", true, 250, 250, true},
        {"leg one short", false, 250, 251, false},
        {"leg with change", false, 300, 100, true},
        {"arm with no money", true, 0, 1, false},
        {"free arm", true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerProgress* p = LoadFrom(Counters(c.money, 1, 1, 1));
        std::vector<std::string> events;
        std::string fileAtLimb;
        p->OnChangedPlayerMoney.Add([&] { events.push_back("money"); });
        // The file is copied inside the limb event, so the later checks see what was saved by then
        // and not what a later save might have added.
        p->OnAddArms.Add([&] {
            events.push_back("arms");
            fileAtLimb = FileText();
        });
        p->OnAddLegs.Add([&] {
            events.push_back("legs");
            fileAtLimb = FileText();
        });
        // Taken after loading, because Load() has already rewritten the short input with its
        // arrays. A refused purchase must leave these bytes as they are.
        std::string before = FileText();

        bool ok = c.arm ? p->TryAddArm(c.price) : p->TryAddLeg(c.price);

        EXPECT_EQ(ok, c.bought);
        const auto& d = p->PlayerProgressData();
        if (c.bought) {
            // Money is announced first and the limb second, and the event of the other limb must
            // stay silent.
            EXPECT_EQ(events, (std::vector<std::string>{"money", c.arm ? "arms" : "legs"}));
            // For the leg with change, 300 - 100 leaves 200, legs go from 1 to 2 and arms stay at
            // 1.
            EXPECT_EQ(d.PlayerMoney, c.money - c.price);
            EXPECT_EQ(d.NumberArms, c.arm ? 2 : 1);
            EXPECT_EQ(d.NumberLegs, c.arm ? 1 : 2);
            auto j = nlohmann::json::parse(fileAtLimb);
            EXPECT_EQ(j["PlayerMoney"], c.money - c.price) << "saved before the limb event";
            EXPECT_EQ(j[c.arm ? "NumberArms" : "NumberLegs"], 2);
        } else {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(d.PlayerMoney, c.money);
            EXPECT_EQ(d.NumberArms, 1);
            EXPECT_EQ(d.NumberLegs, 1);
            EXPECT_EQ(FileText(), before);
        }
    }
}

TEST_F(ProgressTest, AvailabilityByNameIsExactAndDerivedAgainAtTheNextLoad) {
    PlayerProgress* p = MakeProgress();
    p->Load();
    // Names are matched with their case, so "ironman" does not find IronMan.
    EXPECT_FALSE(p->GetCharacterAvailabilty("ironman"));
    EXPECT_FALSE(p->GetCharacterAvailabilty("Nobody"));
    EXPECT_FALSE(p->GetBuffsAvailabilty("Nothing"));

    // Opens a hero that level 1 keeps locked. The change shows at once in the getter and in the
    // file, at Batman's index 4.
    p->SetCharacterAvailable("Batman", true);
    EXPECT_TRUE(p->GetCharacterAvailabilty("Batman"));
    EXPECT_EQ(FileJson()["Characters"][4]["IsAvailability"], true);
    p->SetBuffAvailable("Speed");
    EXPECT_EQ(FileJson()["Buffs"][5]["IsAvailability"], true);

    // An unknown name changes nothing, but SetBuffAvailable still writes the file.
    std::filesystem::remove(DataFile("PlayerProgress.txt"));
    // The file was just removed, so whether it comes back shows whether a call saved. This one
    // must not bring it back.
    p->SetCharacterAvailable("Nobody", false);
    EXPECT_FALSE(std::filesystem::exists(DataFile("PlayerProgress.txt")));
    p->SetBuffAvailable("Nothing");
    EXPECT_TRUE(std::filesystem::exists(DataFile("PlayerProgress.txt")));

    // The save just above wrote the first component's data, in which Batman and Speed are open. A
    // second component that loads it still answers false, because the level decides again at each
    // load.
    PlayerProgress* again = MakeProgress();
    again->Load();
    EXPECT_FALSE(again->GetCharacterAvailabilty("Batman")) << "level 1 does not unlock Batman";
    EXPECT_FALSE(again->GetBuffsAvailabilty("Speed"));
}

TEST_F(ProgressTest, EmptyFoldersGiveEmptyListsAndFalseAnswers) {
    test::TempDir empty;
    UseAssets(empty.path());
    // With the game's own assets, level 12 would open every hero and buff, so the false answers
    // come from the empty folders and not from the level.
    PlayerProgress* p = LoadFrom(Counters(100, 12, 1, 1));
    EXPECT_FALSE(p->GetCharacterAvailabilty("IronMan"));
    EXPECT_FALSE(p->GetBuffsAvailabilty("Speed"));
    // With nothing to list, both keys are still written, as empty arrays.
    EXPECT_EQ(FileText(),
              "{\"PlayerMoney\":100,\"LevelNumber\":12,\"NumberArms\":1,\"NumberLegs\":1,\"Characters\":[],\"Buffs\":[]}\n");
}

TEST_F(ProgressTest, BrokenFileIsKeptAsideAndTheGameStartsFromTheStartData) {
    // The first text is cut off in the middle and the second is not JSON. The last two parse
    // correctly but aren't objects, so valid JSON alone is not enough for a file to be accepted.
    const std::string texts[] = {"{\"PlayerMoney\":5000,\"LevelNumber\":9", "\x01\x02 garbage", "[1,2,3]", "null"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Clears the copy kept in the previous round, so the one compared below must come from
        // this load.
        std::filesystem::remove(DataFile("PlayerProgress.txt.corrupt"));
        // Capture has to start before the load, since that is when the error line is written. It
        // ends before the checks, which use the saved lines.
        Log::StartCapture();
        Log::ClearCaptured();
        PlayerProgress* p = LoadFrom(text);
        auto lines = Log::Captured();
        Log::StopCapture();

        const auto& d = p->PlayerProgressData();
        // None of the broken content is used: the first text shows 5000 money and level 9, yet the
        // result is 100 and level 1.
        EXPECT_EQ(d.PlayerMoney, 100);
        EXPECT_EQ(d.LevelNumber, 1);
        EXPECT_TRUE(p->GetCharacterAvailabilty("Superman"));
        // rfind with position 0 can match at the start alone, so this is a test for a prefix and
        // leaves the arrays after it unchecked.
        EXPECT_EQ(FileText().rfind("{\"PlayerMoney\":100,\"LevelNumber\":1,\"NumberArms\":1,\"NumberLegs\":1,", 0), 0u);
        // The kept copy must equal the broken text byte for byte, even though a new file now
        // stands under the usual name.
        EXPECT_EQ(Files::ReadText(DataFile("PlayerProgress.txt.corrupt")).value_or("<missing>"), text);
        bool named = false;
        for (auto& l : lines)
            named |= l.rfind("error:", 0) == 0 && l.find("PlayerProgress.txt") != std::string::npos;
        EXPECT_TRUE(named) << "an error line names the broken file";
    }
}

}  // namespace
}  // namespace pf
