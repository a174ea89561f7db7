// The save files against what a phone's storage can hold instead of a good file: things that are
// not files, files that cannot be read, files nested too deep, numbers out of range, a folder
// where nothing can be written, and the atomic write itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "data/player_progress.h"
#include "data/save_failure_notice.h"
#include "data/save_system.h"
#include "data/settings_info.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "support/headless_game.h"

namespace fs = std::filesystem;

namespace pf {
namespace {

// A disk that takes no more bytes, as the kernel gives it: while one lives, every write of this
// process to a regular file fails ("File too large"), as on a full disk; files can still be
// made, renamed and read. Log lines written to a redirected stderr in that time are lost too.
class DiskRefusingWrites {
public:
    DiskRefusingWrites() {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskRefusingWrites() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_ {};
    sighandler_t oldSignal_ = nullptr;
};

class SaveFilesTest : public test::HeadlessGame {
protected:
    PlayerProgress* LoadProgress() {
        auto* p = CreateGameObject("progress")->AddComponent<PlayerProgress>();
        p->Load();
        return p;
    }
    SettingsInfo* LoadSettings() {
        auto* s = CreateGameObject("settings")->AddComponent<SettingsInfo>();
        s->Init();
        return s;
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(DataFile(name), std::ios::binary) << text;
    }
    std::string Text(const std::string& name) { return Files::ReadText(DataFile(name)).value_or("<missing>"); }
    bool Present(const std::string& name) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(DataFile(name), ec));
    }
    static bool Logged(const std::vector<std::string>& lines, const std::string& level, const std::string& part) {
        for (auto& l : lines)
            if (l.rfind(level + ":", 0) == 0 && l.find(part) != std::string::npos) return true;
        return false;
    }
    static std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
};

// What can stand where a save file should be. Each is moved aside whole (never replaced by the
// start data), an error line names the file, and the game goes on from the start data.
TEST_F(SaveFilesTest, AnythingButAReadableFileIsKeptAsideAndTheGameStarts) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        // Opens like a file and fails with an I/O error at the first read.
        {"a file that cannot be read", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); }},
        {"a file past the size limit",
         [](const std::string& p) { std::ofstream(p) << "{\"PlayerMoney\":5" << std::string(2 << 20, ' ') << "}"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& e : fs::directory_iterator(data_.path())) fs::remove_all(e.path());
        c.make(DataFile("PlayerProgress.txt"));
        Log::StartCapture();
        Log::ClearCaptured();
        PlayerProgress* p = LoadProgress();
        auto lines = Log::Captured();
        Log::StopCapture();

        EXPECT_EQ(p->PlayerMoney(), 100);
        EXPECT_TRUE(Present("PlayerProgress.txt.corrupt")) << "the unreadable file was not kept";
        EXPECT_EQ(Text("PlayerProgress.txt").rfind("{\"PlayerMoney\":100,", 0), 0u);
        EXPECT_TRUE(Logged(lines, "error", "PlayerProgress.txt"));
    }
}

// An unreadable file that cannot even be moved aside (every name for a kept copy is taken by a
// folder that cannot be replaced) stays as it is: the game starts, but never saves over it.
TEST_F(SaveFilesTest, UnreadableFileThatCannotBeKeptAsideIsNeverOverwritten) {
    fs::create_symlink("/proc/self/mem", DataFile("PlayerProgress.txt"));
    fs::create_directories(DataFile("PlayerProgress.txt.corrupt/full"));
    for (int i = 1; i < Files::kBrokenCopiesKept; ++i)
        fs::create_directories(DataFile("PlayerProgress.txt.corrupt." + std::to_string(i) + "/full"));
    PlayerProgress* p = LoadProgress();
    p->SetPlayerMoney(5);
    EXPECT_EQ(p->PlayerMoney(), 5);
    EXPECT_TRUE(fs::is_symlink(DataFile("PlayerProgress.txt")));
    EXPECT_EQ(fs::read_symlink(DataFile("PlayerProgress.txt")), "/proc/self/mem");
    EXPECT_EQ(SaveSystem::FailedSaves(), 2);
    EXPECT_NE(SaveFailureNotice::Shown(), nullptr);
}

TEST_F(SaveFilesTest, EachBrokenFileIsKeptUpToAFewCopies) {
    for (int i = 1; i <= 7; ++i) {
        Write("Settings.txt", "broken " + std::to_string(i));
        LoadSettings();
    }
    // The newest under the plain name, the older ones numbered, the oldest two gone.
    EXPECT_EQ(Text("Settings.txt.corrupt"), "broken 7");
    for (int i = 1; i < Files::kBrokenCopiesKept; ++i)
        EXPECT_EQ(Text("Settings.txt.corrupt." + std::to_string(i)), "broken " + std::to_string(7 - i));
    EXPECT_FALSE(Present("Settings.txt.corrupt." + std::to_string(Files::kBrokenCopiesKept)));
}

// Nesting that would take the stack, in a key each reader uses and in one it ignores.
TEST_F(SaveFilesTest, DeeplyNestedValuesAreRefusedAsABrokenFile) {
    struct Case {
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"PlayerProgress.txt", "{\"PlayerMoney\":" + Nested(100000) + "}"},
        {"PlayerProgress.txt", "{\"Characters\":" + Nested(100000) + ",\"PlayerMoney\":5}"},
        {"Settings.txt", "{\"IsMusicEnable\":" + Nested(100000) + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove(DataFile(std::string(c.file) + ".corrupt"));
        Write(c.file, c.text);
        if (std::string(c.file) == "Settings.txt") EXPECT_TRUE(LoadSettings()->IsMusicEnable());
        else EXPECT_EQ(LoadProgress()->PlayerMoney(), 100);
        EXPECT_EQ(Text(std::string(c.file) + ".corrupt").size(), c.text.size());
    }
}

// A symlink planted where a writer might put its temporary file must not be followed, and no
// temporary file stays behind.
TEST_F(SaveFilesTest, AtomicWriteNeverFollowsALinkAndLeavesOnlyTheFile) {
    test::TempDir outside;
    std::string target = outside.File("victim.txt");
    std::ofstream(target) << "precious";
    for (const char* name : {"Settings.txt.tmp", "Settings.txt.tmp-000000"})
        fs::create_symlink(target, DataFile(name));

    SaveSystem save;
    ASSERT_TRUE(save.Save("{\"a\":1}", "Settings.txt"));
    EXPECT_EQ(Files::ReadText(target).value_or(""), "precious");
    EXPECT_EQ(Text("Settings.txt"), "{\"a\":1}\n");
    for (auto& e : fs::directory_iterator(data_.path())) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "Settings.txt" || e.is_symlink()) << n << " was left behind";
    }
}

// Progress is saved many times a level, mostly unchanged: equal bytes are not written again,
// any change is (as a new file renamed into place).
TEST_F(SaveFilesTest, UnchangedSavesAreNotWrittenAgain) {
    // A second name for the file as it is now: it stays the same file only while no save
    // replaces it.
    auto sameFile = [&] {
        struct stat st {};
        ::stat(DataFile("PlayerProgress.txt").c_str(), &st);
        return st.st_nlink == 2;
    };
    PlayerProgress* p = LoadProgress();
    ASSERT_EQ(::link(DataFile("PlayerProgress.txt").c_str(), DataFile("watch").c_str()), 0);
    p->Save();
    p->SetPlayerMoney(p->PlayerMoney());
    p->SetLevelNumber(p->LevelNumber());
    EXPECT_TRUE(sameFile()) << "an unchanged save wrote the file again";
    p->SetPlayerMoney(p->PlayerMoney() + 1);
    EXPECT_FALSE(sameFile());
    EXPECT_EQ(nlohmann::json::parse(Text("PlayerProgress.txt"))["PlayerMoney"], 101);
    EXPECT_EQ(nlohmann::json::parse(Text("watch"))["PlayerMoney"], 100) << "the old file was changed in place";
}

// Each scene load loads the progress again: at a level with many unlocks the file it finds is
// already the one it would write, so nothing is written (no passing save of half the unlocks).
TEST_F(SaveFilesTest, LoadingTheSameProgressAgainWritesNothing) {
    Write("PlayerProgress.txt", R"({"PlayerMoney":5,"LevelNumber":20,"NumberArms":2,"NumberLegs":3})");
    LoadProgress();
    std::string full = Text("PlayerProgress.txt");
    ASSERT_EQ(::link(DataFile("PlayerProgress.txt").c_str(), DataFile("watch").c_str()), 0);
    PlayerProgress* again = LoadProgress();
    struct stat st {};
    ::stat(DataFile("PlayerProgress.txt").c_str(), &st);
    EXPECT_EQ(st.st_nlink, 2u) << "loading unchanged progress wrote the file again";
    EXPECT_EQ(Text("PlayerProgress.txt"), full);
    EXPECT_TRUE(again->GetBuffsAvailabilty("Speed"));
    EXPECT_TRUE(again->GetCharacterAvailabilty("Batman"));
}

// Saves that start failing while the game runs (the file's name taken by a folder): the player
// is told once, on top of every panel; each save tries again, and the first one that works is
// logged.
TEST_F(SaveFilesTest, FailingSavesTellThePlayerOnceAndKeepTrying) {
    LoadScene("CharacterCreator");
    Step(2);
    auto* progress = scene().FindFirst<PlayerProgress>();
    ASSERT_NE(progress, nullptr);
    ASSERT_EQ(SaveSystem::FailedSaves(), 0);
    fs::remove(DataFile("PlayerProgress.txt"));
    fs::create_directories(DataFile("PlayerProgress.txt/taken"));
    Log::StartCapture();
    Log::ClearCaptured();
    progress->SetPlayerMoney(777);
    progress->SetPlayerMoney(778);
    progress->TryAddArm(1);
    auto lines = Log::Captured();

    EXPECT_EQ(SaveSystem::FailedSaves(), 4);
    int errors = 0;
    for (auto& l : lines) errors += l.rfind("error:", 0) == 0 && l.find("PlayerProgress.txt") != std::string::npos;
    EXPECT_EQ(errors, 1) << "one line per failing file, not one per save";
    SaveFailureNotice* notice = SaveFailureNotice::Shown();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(scene().FindAll<SaveFailureNotice>().size(), 1u);
    auto* label = notice->GetComponentInChildren<pf::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), SaveFailureNotice::kText);
    for (Canvas* c : scene().FindAll<Canvas>())
        if (c != notice->GetComponent<Canvas>() && c->isRootCanvas()) EXPECT_LT(c->sortOrder, SaveFailureNotice::kSortOrder);

    StepSeconds(SaveFailureNotice::kSeconds + 0.5f);
    EXPECT_EQ(SaveFailureNotice::Shown(), nullptr) << "the notice stays up";

    fs::remove_all(DataFile("PlayerProgress.txt"));
    Log::ClearCaptured();
    progress->SetPlayerMoney(779);
    EXPECT_TRUE(Logged(Log::Captured(), "info", "PlayerProgress.txt"));
    Log::StopCapture();
    EXPECT_EQ(nlohmann::json::parse(Text("PlayerProgress.txt"))["PlayerMoney"], 779);
    EXPECT_EQ(SaveFailureNotice::Shown(), nullptr);
}

// A value of the wrong kind in a save file: the file is kept aside as it was before anything is
// written over it, the values that read well stay, the wrong ones start again, and one error
// line names the file and each wrong field.
TEST_F(SaveFilesTest, WrongKindsOfValuesAreKeptAsideAndTheOthersKept) {
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::pair<const char*, nlohmann::json>> after;  // keys of the rewritten file
        const char* named;                                         // in the error line
    };
    const Case cases[] = {
        {"PlayerProgress.txt", R"({"PlayerMoney":250,"LevelNumber":"7","NumberArms":3,"NumberLegs":2})",
         {{"PlayerMoney", 250}, {"LevelNumber", 1}, {"NumberArms", 3}, {"NumberLegs", 2}}, "LevelNumber"},
        {"PlayerProgress.txt", R"({"PlayerMoney":true,"LevelNumber":9,"NumberArms":2,"NumberLegs":2})",
         {{"PlayerMoney", 100}, {"LevelNumber", 9}, {"NumberArms", 2}}, "PlayerMoney"},
        {"PlayerProgress.txt", R"({"PlayerMoney":null,"LevelNumber":4,"NumberArms":[2],"NumberLegs":{"n":3}})",
         {{"PlayerMoney", 100}, {"LevelNumber", 4}, {"NumberArms", 1}, {"NumberLegs", 1}}, "NumberLegs"},
        {"PlayerProgress.txt", R"({"PlayerMoney":5,"LevelNumber":6,"Characters":[{"CharacterName":7}]})",
         {{"PlayerMoney", 5}, {"LevelNumber", 6}}, "Characters[0].CharacterName"},
        {"Settings.txt", R"({"IsMusicEnable":"no","IsScreenShakeEnable":false})",
         {{"IsMusicEnable", true}, {"IsScreenShakeEnable", false}}, "IsMusicEnable"},
        {"Settings.txt", R"({"IsMusicEnable":false,"IsScreenShakeEnable":0})",
         {{"IsMusicEnable", false}, {"IsScreenShakeEnable", true}}, "IsScreenShakeEnable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (auto& e : fs::directory_iterator(data_.path())) fs::remove_all(e.path());
        Write(c.file, c.text);
        Log::StartCapture();
        Log::ClearCaptured();
        if (std::string(c.file) == "Settings.txt") {
            LoadSettings();
        } else {
            LoadProgress();
        }
        auto lines = Log::Captured();
        Log::StopCapture();

        EXPECT_EQ(Text(std::string(c.file) + ".corrupt"), c.text) << "the original was not kept";
        auto j = nlohmann::json::parse(Text(c.file));
        for (auto& [key, want] : c.after) EXPECT_EQ(j[key], want) << key;
        int errors = 0;
        for (auto& l : lines) errors += l.rfind("error:", 0) == 0;
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(Logged(lines, "error", std::string(c.file) + " has "));
        EXPECT_TRUE(Logged(lines, "error", std::string(c.named) + ": expected "));
    }
}

// A full disk while the player plays on: each scene load takes the newest progress the game
// holds, never the older file; a save that is skipped because the file already holds its bytes
// says nothing of the disk; the first save that the disk takes writes the newest progress and
// says so once.
TEST_F(SaveFilesTest, AFullDiskNeverMakesPlayGoBack) {
    LoadScene("CharacterCreator");
    Step(2);
    auto progress = [&] {
        auto* p = scene().FindFirst<PlayerProgress>();
        EXPECT_NE(p, nullptr);
        return p;
    };
    progress()->SetLevelNumber(12);
    progress()->SetPlayerMoney(500);
    const std::string onDisk = Text("PlayerProgress.txt");
    Log::StartCapture();
    Log::ClearCaptured();
    {
        DiskRefusingWrites full;
        progress()->SetLevelNumber(13);
        EXPECT_EQ(SaveSystem::FailedSaves(), 1);
        // Back to what the file holds: nothing to write, and nothing to say.
        progress()->SetLevelNumber(12);
        progress()->SetLevelNumber(13);
        progress()->SetPlayerMoney(650);
        for (const char* next : {"Game", "CharacterCreator", "Game"}) {
            SCOPED_TRACE(next);
            LoadScene(next);
            Step(2);
            EXPECT_EQ(progress()->LevelNumber(), 13) << "play went back to the file's level";
            EXPECT_EQ(progress()->PlayerMoney(), 650);
        }
        EXPECT_EQ(Text("PlayerProgress.txt"), onDisk);
        EXPECT_FALSE(Logged(Log::Captured(), "info", "saved again")) << "the disk is still full";
    }
    EXPECT_FALSE(Logged(Log::Captured(), "info", "saved again"));
    LoadScene("CharacterCreator");
    Step(2);
    auto lines = Log::Captured();
    Log::StopCapture();
    auto j = nlohmann::json::parse(Text("PlayerProgress.txt"));
    EXPECT_EQ(j["LevelNumber"], 13);
    EXPECT_EQ(j["PlayerMoney"], 650);
    int again = 0;
    for (auto& l : lines) again += l.find("PlayerProgress.txt is being saved again") != std::string::npos;
    EXPECT_EQ(again, 1);
    EXPECT_EQ(progress()->LevelNumber(), 13);
}

}  // namespace
}  // namespace pf
