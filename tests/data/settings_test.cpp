// The save files' access and the settings: file bytes, the reader rules, setters that save at
// once, the music switch, and broken files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/save_system.h"
#include "data/settings_info.h"
#include "engine/files.h"
#include "engine/log.h"
#include "services/audio_manager.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Drives SettingsInfo and SaveSystem against real files in the fixture's data folder and compares
// the stored text byte by byte. A typical case writes Settings.txt by hand, creates a new
// component, calls Init and then checks both the getters and the file, since Init also writes the
// file back. kDefaults is the exact text expected when nothing usable was stored. Other cases
// replace the file behind a live component, attach an audio manager, or block the save path.
const std::string kDefaults = "{\"IsMusicEnable\":true,\"IsScreenShakeEnable\":true}\n";

class SettingsTest : public test::HeadlessGame {
protected:
    SettingsInfo* MakeSettings() { return CreateGameObject("settings")->AddComponent<SettingsInfo>(); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the caller goes on. Binary mode keeps "\r\n" and "\n" exactly as given on each platform.
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(DataFile(name), std::ios::binary) << text;
    }
    std::string FileText(const std::string& name) { return Files::ReadText(DataFile(name)).value_or("<missing>"); }
};

TEST_F(SettingsTest, FirstStartWritesTheDefaults) {
    SettingsInfo* s = MakeSettings();
    s->Init();
    EXPECT_TRUE(s->IsMusicEnable());
    EXPECT_TRUE(s->IsScreenShakeEnable());
    EXPECT_EQ(FileText("Settings.txt"), kDefaults);
}

TEST_F(SettingsTest, ReadsByTheRecordRulesAndRewritesBothKeys) {
    struct Case {
        const char* name;
        std::string text;
        bool music, shake;
    };
    // A key absent from an object reads as false, but an empty file gives both defaults, true. A
    // name in the wrong case counts as absent, and the number 1 reads as true.
    const Case cases[] = {
        {"one key", "{\"IsMusicEnable\":false}", false, false},
        {"empty file", "", true, true},
        {"empty object", "{}", false, false},
        {"split over lines", "{\n  \"IsMusicEnable\": false,\n  \"IsScreenShakeEnable\": true\n}\n", false, true},
        {"windows line ends", "{\"IsMusicEnable\":true,\r\n\"IsScreenShakeEnable\":false}\r\n", true, false},
        {"keys are case-sensitive", "{\"isMusicEnable\":true,\"IsScreenShakeEnable\":true,\"Other\":1}", false, true},
        {"not a boolean", "{\"IsMusicEnable\":1,\"IsScreenShakeEnable\":false}", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("Settings.txt", c.text);
        SettingsInfo* s = MakeSettings();
        s->Init();
        EXPECT_EQ(s->IsMusicEnable(), c.music);
        EXPECT_EQ(s->IsScreenShakeEnable(), c.shake);
        // The rewritten file has both keys in fixed order, no spaces and one newline, whatever the
        // input looked like; the unknown key "Other" is dropped.
        std::string want = std::string("{\"IsMusicEnable\":") + (c.music ? "true" : "false") +
                           ",\"IsScreenShakeEnable\":" + (c.shake ? "true" : "false") + "}\n";
        EXPECT_EQ(FileText("Settings.txt"), want);
    }
}

TEST_F(SettingsTest, LoadStartsAgainFromTheFile) {
    SettingsInfo* s = MakeSettings();
    s->Init();
    s->SetIsScreenShakeEnable(false);
    // The file now contradicts both values in memory, music true and shake false, so each
    // expectation passes only if Load replaces that field.
    WriteFile("Settings.txt", "{\"IsMusicEnable\":false,\"IsScreenShakeEnable\":true}");
    s->Load();
    EXPECT_FALSE(s->IsMusicEnable());
    EXPECT_TRUE(s->IsScreenShakeEnable());
}

TEST_F(SettingsTest, EachSwitchIsSavedBeforeTheSetterReturns) {
    SettingsInfo* s = MakeSettings();
    s->Init();
    s->SetIsScreenShakeEnable(false);
    EXPECT_EQ(FileText("Settings.txt"), "{\"IsMusicEnable\":true,\"IsScreenShakeEnable\":false}\n");
    s->SetIsMusicEnable(false);  // no audio manager: only stored and saved
    EXPECT_FALSE(s->IsMusicEnable());
    EXPECT_EQ(FileText("Settings.txt"), "{\"IsMusicEnable\":false,\"IsScreenShakeEnable\":false}\n");
}

TEST_F(SettingsTest, MusicSwitchStartsAndStopsTheMusic) {
    GameObject* go = CreateGameObject("audio");
    AudioManager* audio = go->AddComponent<AudioManager>();
    audio->SetMusicList({Audio("theme", &Assets::Load<AudioClip>("sounds/coin.ogg"))});
    SettingsInfo* s = MakeSettings();
    audio->SetSettingsInfo(s);
    s->Init();

    // With no stored file Init has already set music to true, so this call changes no value and
    // the music must be playing after it all the same.
    s->SetIsMusicEnable(true);
    EXPECT_TRUE(audio->IsMusicLoop());
    ASSERT_NE(audio->MusicSource(), nullptr);
    EXPECT_TRUE(audio->MusicSource()->isPlaying());

    s->SetIsMusicEnable(false);
    EXPECT_FALSE(audio->IsMusicLoop());
    EXPECT_FALSE(audio->MusicSource()->isPlaying());
    EXPECT_EQ(FileText("Settings.txt"), "{\"IsMusicEnable\":false,\"IsScreenShakeEnable\":true}\n");
}

TEST_F(SettingsTest, BrokenFileIsKeptAsideAndTheDefaultsAreUsed) {
    // The last three texts are valid JSON but not objects, so a successful parse alone must not
    // count as readable settings.
    const std::string texts[] = {"{\"IsMusicEnable\":false", "music off", "[false,false]", "42", "\"{}\""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Removes the copy left by the previous text, so the one found below must come from this
        // pass.
        std::filesystem::remove(DataFile("Settings.txt.corrupt"));
        WriteFile("Settings.txt", text);
        Log::StartCapture();
        Log::ClearCaptured();
        SettingsInfo* s = MakeSettings();
        s->Init();
        auto lines = Log::Captured();
        Log::StopCapture();

        EXPECT_TRUE(s->IsMusicEnable());
        EXPECT_TRUE(s->IsScreenShakeEnable());
        EXPECT_EQ(FileText("Settings.txt"), kDefaults);
        EXPECT_EQ(FileText("Settings.txt.corrupt"), text);
        bool named = false;
        for (auto& l : lines)
            named |= l.rfind("error:", 0) == 0 && l.find("Settings.txt") != std::string::npos;
        EXPECT_TRUE(named) << "an error line names the broken file";
    }
}

TEST_F(SettingsTest, SaveSystemJoinsLinesAndKeepsTheOldFileWhenAWriteFails) {
    SaveSystem save;
    EXPECT_EQ(save.Load("Nothing.txt"), "");
    // Save keeps the inner line break and adds one at the end; Load drops both, so the value comes
    // back as {"a":1}.
    ASSERT_TRUE(save.Save("{\"a\":\n1}", "Some.txt"));
    EXPECT_EQ(FileText("Some.txt"), "{\"a\":\n1}\n");
    EXPECT_EQ(save.Load("Some.txt"), "{\"a\":1}");

    // A write that cannot finish (the name is taken by a folder) leaves the previous file whole.
    std::filesystem::rename(DataFile("Some.txt"), DataFile("Kept.txt"));
    std::filesystem::create_directory(DataFile("Some.txt"));
    // The file inside keeps the folder non-empty, and its text shows afterwards that the failed
    // save did not touch it.
    std::filesystem::copy_file(DataFile("Kept.txt"), DataFile("Some.txt/inside"));
    Log::StartCapture();
    Log::ClearCaptured();
    EXPECT_FALSE(save.Save("{\"a\":2}", "Some.txt"));
    auto lines = Log::Captured();
    Log::StopCapture();
    EXPECT_EQ(FileText("Some.txt/inside"), "{\"a\":\n1}\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Some.txt"), std::string::npos);
    for (auto& e : std::filesystem::directory_iterator(data_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "a temporary file was left";
}

}  // namespace
}  // namespace pf
