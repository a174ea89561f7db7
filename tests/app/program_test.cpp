// The partforge program run as a process: bad command lines, starts that fail, a second game on
// one data folder and saves that fail, each seen through the exit status, the error line and
// what is left in the data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <stb/stb_image.h>
#include <string>
#include <vector>

#include "engine/files.h"
#include "support/headless_game.h"
#include "ui/autoplay/autoplay.h"

// Declared outside the namespace so that it names the C library's own variable. Run copies the
// child's environment from it.
extern char** environ;
namespace fs = std::filesystem;

namespace pf {
namespace {

// How one run ended. The tests tell three endings apart by status: 0 for a good run, 2 for a start
// that was refused, 1 for a run that played but could not write its files.
struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string err;  // everything written to stderr
};

// GoogleTest builds a new fixture for each test, so the folders and the run counter start afresh
// per test, but are shared by all rows of a table within one test.
class ProgramTest : public ::testing::Test {
protected:
    // Runs the program with args; `inChild` runs in the new process just before it starts.
    Outcome Run(const std::vector<std::string>& args, void (*inChild)() = nullptr) {
        // execve takes pointers to writable characters, so the path and the arguments are copied
        // into strings of this function. They must live, unresized, until the child has started.
        std::string binary = PARTFORGE_BINARY;
        std::vector<char*> argv{binary.data()};
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        // execve finds the end of both lists by a null pointer, here and in envp.
        argv.push_back(nullptr);
        // The player's own folders stay out of reach, whatever the arguments say.
        std::vector<std::string> env{"XDG_DATA_HOME=" + home_.path(), "HOME=" + home_.path()};
        // The '=' is part of the compared prefix (14 and 5 characters), so only these two
        // variables are dropped and one that merely begins with HOME is kept. Dropping them
        // matters: a name listed twice would leave it open which value the program reads.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
        // The pointers are taken only once env is complete; adding a string later could move the
        // others and leave these dangling.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Numbered per run (stderr-0, stderr-1, ...) and kept in logs_, so that the file never
        // counts as something the program wrote to its data or home folder.
        std::string errFile = logs_.File("stderr-" + std::to_string(runs_++));

        // Everything that allocates is built before the fork; the child only redirects its output,
        // runs the hook and starts the program.
        pid_t pid = ::fork();
        if (pid == 0) {
            // A file rather than a pipe: the parent can wait for the end first and read
            // afterwards, with no risk of the child blocking on a full pipe.
            int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int out = ::open("/dev/null", O_WRONLY);
            ::dup2(err, 2);
            ::dup2(out, 1);
            // The hook can only set what outlives execve: ignored signals, resource limits and a
            // pending alarm do, signal handlers do not. If execve fails, the child leaves with 127
            // through _exit, which skips the exit handlers inherited from the test process.
            if (inChild) inChild();
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // Waits without a time limit, so a run that might hang needs an alarm set by its hook.
        int st = 0;
        ::waitpid(pid, &st, 0);
        Outcome o;
        // A run ended by SIGALRM, 14 on Linux, gives 128 + 14 = 142, and a segmentation fault
        // gives 128 + 11 = 139, so a crash cannot pass for a refusal with status 2.
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        o.err = Files::ReadText(errFile).value_or("");
        return o;
    }
    // Files in a folder, the lock file aside.
    static std::vector<std::string> FilesIn(const std::string& dir) {
        std::vector<std::string> out;
        // With an error code, a folder that cannot be opened gives an empty list instead of an
        // exception.
        std::error_code ec;
        // Subfolders are listed too, by their last name, so an empty folder left behind is also
        // noticed.
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.path().filename() != "partforge.lock") out.push_back(e.path().filename().string());
        return out;
    }
    // Counts line ends, so a message without its final newline counts as 0 lines and fails a check
    // for 1.
    static int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

    // data_ is the folder given as --data-dir, home_ stands in for the player's home, and logs_
    // takes the tests' own files, so that the first two can be checked for being empty.
    test::TempDir data_, home_, logs_;
    int runs_ = 0;
};

// Every bad argument: one line naming it, exit status 2, and nothing written anywhere.
TEST_F(ProgramTest, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
    std::string garbage = logs_.File("garbage.jsonl");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program reads it.
    std::ofstream(garbage) << "this is not a recording\n";
    const std::string piped = logs_.File("piped");
    // The folder is an ordinary one and only its content is unfit, so the refusal has to come from
    // looking inside it.
    fs::create_directory(piped);
    ASSERT_EQ(::mkfifo((piped + "/pipe").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* named;  // what the line must name
    };
    const std::string d = data_.path();
    // The numbers sit just past a 32-bit range: 4294967297 is 2^32 + 1 and would wrap to 1, a
    // valid count, and 2147483648 is 2^31, one more than a signed int holds. Rows whose data
    // folder is good pass d, so that an early write would show up there.
    const Case cases[] = {
        {"levels that wrap", {"--headless", "--autoplay", "--levels", "4294967297", "--data-dir", d}, "--levels"},
        {"two styles of play", {"--headless", "--autoplay", "--beginner", "--novice", "--data-dir", d}, "--novice"},
        {"frame that wraps", {"--frames", "3", "--screenshot", d + "/s.png", "--at-frame", "2147483648", "--data-dir", d},
         "--at-frame"},
        {"empty data folder", {"--headless", "--frames", "3", "--data-dir", ""}, "--data-dir"},
        {"empty scene", {"--headless", "--frames", "3", "--scene", "", "--data-dir", d}, "--scene"},
        {"unknown scene", {"--headless", "--frames", "3", "--scene", "Nowhere", "--data-dir", d}, "Nowhere"},
        {"unknown hero", {"--headless", "--frames", "3", "--scene", "Game", "--hero", "Unknown", "--data-dir", d},
         "--hero Unknown"},
        {"unwritable screenshot", {"--frames", "3", "--screenshot", "/proc/partforge.png", "--data-dir", d},
         "--screenshot"},
        {"screenshot without a window", {"--headless", "--frames", "3", "--screenshot", d + "/s.png", "--data-dir", d},
         "--screenshot"},
        {"scene drawn too small", {"--headless", "--frames", "3", "--render-scale", "0.25", "--data-dir", d},
         "--render-scale"},
        {"scene scale not a number", {"--headless", "--frames", "3", "--render-scale", "1e0", "--data-dir", d},
         "--render-scale"},
        {"automatic scene scale in a shot", {"--frames", "3", "--render-scale", "auto", "--screenshot", d + "/s.png",
                                             "--data-dir", d}, "--render-scale auto"},
        {"unwritable recording", {"--headless", "--frames", "3", "--record", "/proc/rec.jsonl", "--data-dir", d},
         "--record"},
        {"missing replay", {"--headless", "--frames", "3", "--replay", d + "/none.jsonl", "--data-dir", d}, "--replay"},
        {"replay that is not a recording", {"--headless", "--frames", "3", "--replay", garbage, "--data-dir", d},
         "--replay"},
        {"missing assets folder", {"--headless", "--frames", "3", "--assets", d + "/none", "--data-dir", d}, "--assets"},
        {"safe area past any screen", {"--headless", "--frames", "3", "--safe-area", "0,0,99999,10", "--data-dir", d},
         "--safe-area"},
        {"empty safe area", {"--headless", "--frames", "3", "--safe-area", "0,0,0,0", "--data-dir", d}, "--safe-area"},
        {"recording into a kernel file", {"--headless", "--frames", "3", "--record", "/proc/version", "--data-dir", d},
         "--record /proc/version"},
        {"scene by a path", {"--headless", "--frames", "3", "--scene", "../scenes/Game", "--data-dir", d}, "--scene"},
        {"levels without the player", {"--headless", "--frames", "3", "--levels", "2", "--data-dir", d},
         "--levels is only used with --autoplay"},
        {"beginner without the player", {"--headless", "--frames", "3", "--beginner", "--data-dir", d},
         "--beginner is only used with --autoplay"},
        {"novice without the player", {"--headless", "--frames", "3", "--novice", "--data-dir", d},
         "--novice is only used with --autoplay"},
        {"screen-only without the player", {"--headless", "--frames", "3", "--screen-only", "--data-dir", d},
         "--screen-only is only used with --autoplay"},
        {"hero without the fight", {"--headless", "--frames", "3", "--hero", "IronMan", "--data-dir", d},
         "--hero is only used with --scene Game"},
        {"data in the devices' folder", {"--headless", "--frames", "3", "--data-dir", "/dev"}, "--data-dir /dev"},
        {"data among the kernel's files", {"--headless", "--frames", "3", "--data-dir", "/sys/kernel/partforge"},
         "--data-dir /sys/kernel/partforge"},
        {"data in a system folder", {"--headless", "--frames", "3", "--data-dir", "/etc/"}, "--data-dir /etc/"},
        {"data in a folder that holds a pipe", {"--headless", "--frames", "3", "--data-dir", piped}, "holds pipe"},
    };
    // The rows share data_ and home_, so a file left by one row also fails the rows after it; the
    // first failing row is the one to look at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(o.err.rfind("partforge: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
        EXPECT_EQ(FilesIn(d), std::vector<std::string>{}) << "written to the data folder";
        EXPECT_EQ(FilesIn(home_.path()), std::vector<std::string>{}) << "written to the player's folders";
    }
}

// The game's own assets, copied for --assets, with one buff given a field no buff has: each
// scene that reads it fails after templates have been loaded, and must end with its line and
// status 2, not die on the way out.
TEST_F(ProgramTest, FailingStartEndsCleanlyWithItsLine) {
    test::TempDir assets;
    // A real copy, not links: the buff file is rewritten in place below, and the game's own assets
    // must stay as they are.
    fs::copy(PARTFORGE_DEFAULT_ASSETS, assets.path(), fs::copy_options::recursive);
    std::string buff = assets.File("Specifications/Resistance/6_Speed.json");
    // A missing buff file makes value() throw, so a renamed asset fails the test here instead of
    // leaving it with nothing to check.
    auto j = nlohmann::json::parse(Files::ReadText(buff).value());
    j["bogus"] = 1;
    std::ofstream(buff, std::ios::trunc) << j.dump();
    // The same buff has to stop each of the three scenes; a crash while the loaded templates are
    // torn down would show as 128 plus the signal instead of 2.
    for (const char* scene : {"CharacterCreator", "Game", "NewCharacter"}) {
        SCOPED_TRACE(scene);
        Outcome o = Run({"--headless", "--frames", "3", "--assets", assets.path(), "--scene", scene, "--data-dir",
                         data_.path()});
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        EXPECT_NE(o.err.find("6_Speed.json: unknown field 'bogus'"), std::string::npos) << o.err;
    }
}

TEST_F(ProgramTest, SecondGameOnOneDataFolderRefuses) {
    // The test process itself plays the part of the first game by holding the lock; an empty
    // string means that it got it.
    ASSERT_EQ(Files::LockDataDir(data_.path()), "");  // a game already running there
    Outcome second = Run({"--headless", "--frames", "3", "--data-dir", data_.path()});
    // Has to come before the second run below, which would otherwise be refused as well.
    Files::UnlockDataDir();
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
    // The refused game must not have touched the folder of the one that is running.
    EXPECT_EQ(FilesIn(data_.path()), std::vector<std::string>{});

    // Alone on the folder, the game clears what a killed writer left there.
    std::ofstream(data_.File("PlayerProgress.txt.tmp-k1ll3d")) << "{\"PlayerMo";
    Outcome alone = Run({"--headless", "--frames", "3", "--data-dir", data_.path()});
    EXPECT_EQ(alone.status, 0) << alone.err;
    // Three frames are enough for the game to save its progress, so the leftover is cleared
    // without hindering the real save.
    EXPECT_TRUE(fs::exists(data_.File("PlayerProgress.txt")));
    EXPECT_FALSE(fs::exists(data_.File("PlayerProgress.txt.tmp-k1ll3d")));
}

// A disk that takes only a few hundred bytes per file: the progress save fails, so the headless
// run ends non-zero naming it; analytics lines that do not fit are dropped whole.
TEST_F(ProgramTest, HeadlessRunWhoseSavesFailExitsNonZero) {
    // The hook captures nothing, which lets it convert to the plain function pointer that Run
    // takes. It ignores SIGXFSZ because that signal ends a process by default; once ignored, a
    // write past the limit fails with an error that the program can report.
    Outcome o = Run({"--headless", "--frames", "30", "--data-dir", data_.path()}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit, in bytes per file. The limit also covers the file that stderr goes
        // to, so all messages of this run have to fit in 300 bytes.
        struct rlimit small {300, 300};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    // Status 1, not 2: the game started and ran, and only its saves failed.
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("saves failed"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("PlayerProgress.txt"), std::string::npos) << o.err;
    // A save that does not fit must leave no shortened file under the real name.
    EXPECT_FALSE(fs::exists(data_.File("PlayerProgress.txt")));
    EXPECT_TRUE(fs::exists(data_.File("Settings.txt"))) << "a small save still fits";
    std::ifstream log(data_.File("analytics.jsonl"));
    // getline also returns a last line without a newline, so a record cut off at the limit would
    // reach the parser and fail. If there is no log at all, the loop has nothing to check.
    for (std::string line; std::getline(log, line);) EXPECT_NO_THROW((void)nlohmann::json::parse(line)) << line;
}

// A recording that the disk stops taking while the game runs: the run plays on and ends with
// status 1 and a line naming the file, while the saves, which fit, are written.
TEST_F(ProgramTest, ARecordingThatCannotBeWrittenEndsTheRunWithItsFile) {
    // Outside the data folder, so the recording stays apart from the saves.
    std::string rec = logs_.File("run.input");
    Outcome o = Run({"--headless", "--frames", "600", "--record", rec, "--data-dir", data_.path()}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Room for the saves but not for 600 frames of recording, so writing starts well and fails
        // only while the game is running.
        struct rlimit small {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("partforge: --record " + rec + ": writing failed"), std::string::npos) << o.err;
    // Sets this failure apart from the one in the test above: only the recording is to be
    // reported.
    EXPECT_EQ(o.err.find("saves failed"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(data_.File("PlayerProgress.txt")));
}

// The window opens while the first scene loads: its first frame is already the scene, and a
// window that cannot open still ends the start with status 2 and its line, with no frame drawn
// at all or when the scene fails too.
TEST_F(ProgramTest, WindowStartShowsTheSceneFirstOrNamesTheWindow) {
    std::string shot = logs_.File("first.png");
    // No --headless here: this run needs a display on which a window can open.
    Outcome first = Run({"--frames", "1", "--screenshot", shot, "--at-frame", "1", "--data-dir", data_.path()});
    ASSERT_EQ(first.status, 0) << first.err;
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives 4 bytes per pixel whatever the file holds, which the i * 4 steps
    // below rely on; n only reports the file's own count.
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    std::set<uint32_t> colours;
    // Packs red, green and blue into one number and leaves alpha out: (255, 128, 0) becomes 255 +
    // 128 * 256 = 33023. The set then holds one entry per distinct colour.
    for (int i = 0; i < w * h; ++i) colours.insert(px[i * 4] | px[i * 4 + 1] << 8 | px[i * 4 + 2] << 16);
    stbi_image_free(px);
    // A cleared screen has a single colour and a plain loading screen few, while a drawn scene
    // with shading has far more than 100.
    EXPECT_GT(colours.size(), 100u) << "the first frame is the creator, not a cleared or loading screen";

    test::TempDir assets;
    fs::copy(PARTFORGE_DEFAULT_ASSETS, assets.path(), fs::copy_options::recursive);
    // Only the last of the three runs below uses this copy: its scene and its window both fail,
    // and the line must still be the window's.
    std::ofstream(assets.File("scenes/CharacterCreator.scene.json"), std::ios::trunc) << "{ broken";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because setenv may invalidate the pointer from getenv; after that,
    // driver only tells whether the variable was set.
    std::string keep = driver ? driver : "";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // SDL without GL: no window opens
    // Run builds the child's environment from this process's, which is how the driver set above
    // reaches the three programs.
    Outcome noWindow = Run({"--frames", "3", "--data-dir", data_.path()});
    Outcome noFrame = Run({"--frames", "0", "--data-dir", data_.path()});
    Outcome neither = Run({"--frames", "3", "--assets", assets.path(), "--data-dir", data_.path()});
    // Put back before the checks, since later tests in this process would inherit it. A variable
    // that was not set is removed, not left empty.
    if (driver) ::setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
    else ::unsetenv("SDL_VIDEODRIVER");
    for (const Outcome& o : {noWindow, noFrame, neither}) {
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        EXPECT_EQ(o.err.rfind("partforge: cannot open a window", 0), 0u) << o.err;
    }
}

// A copy of the game's assets broken in one way per row, played through the program: each is
// refused with one line naming the file (and the key or index) and its exit status, and nothing
// hangs (a run that would is ended by an alarm and fails its row). The alarm is wall-clock time and
// two rows play 60 s of game time, which a sanitizer build on a busy machine needs over a minute
// for: it is there to end a hang, not to time the run.
TEST_F(ProgramTest, BrokenAssetsAreRefusedNamingTheFile) {
    using Json = nlohmann::json;
    // Edits a JSON file of the copy in place of the link to the original.
    static auto editJson = [](const std::string& file, void (*edit)(Json&)) {
        // The helpers are static so that the lambdas in the table can call them without capturing
        // anything; a lambda with a capture would not convert to the function pointer in breakIt.
        Json j = Json::parse(Files::ReadText(file).value());
        edit(j);
        test::ReplaceFile(file, j.dump(1));
    };
    static auto fifo = [](const std::string& file) {
        // mkfifo fails on a name that exists. Removing it takes away only the copy's link, not the
        // original file.
        fs::remove(file);
        // A fatal check leaves only this helper, not the test; the row then goes on with the file
        // missing and fails on its message.
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    };
    static auto folder = [](const std::string& file) {
        fs::remove(file);
        fs::create_directory(file);
    };
    static auto cutTo = [](const std::string& file, size_t size) {
        // Reads the whole file before replacing it, and keeps the first size bytes.
        std::string bytes = Files::ReadText(file).value();
        test::ReplaceFile(file, bytes.substr(0, size));
    };
    // One way to break the assets. breakIt gets the path of the row's own copy, args leave out
    // --assets and --data-dir, which the loop adds, and all the words must appear in the line, in
    // any order.
    struct Case {
        const char* name;
        void (*breakIt)(const std::string& assets);
        std::vector<std::string> args;
        int status;
        std::vector<std::string> words;  // what the line must say
    };
    // The frame count bounds the run: if a broken file were let through, the game would end by
    // itself and the row would fail on its status.
    const std::vector<std::string> creator{"--headless", "--frames", "30"};
    const std::vector<std::string> game{"--headless", "--frames", "30", "--scene", "Game"};
    // Opening a FIFO for reading waits for a writer, and none ever comes here, so a loader that
    // does not look at the file's type first would hang until the alarm.
    const Case cases[] = {
        {"a sound that is a FIFO", [](const std::string& a) { fifo(a + "/sounds/coin.ogg"); }, creator, 2,
         {"sounds/coin.ogg: is a FIFO"}},
        {"a sound that is a folder", [](const std::string& a) { folder(a + "/sounds/coin.ogg"); }, creator, 2,
         {"sounds/coin.ogg: is a folder"}},
        {"a picture that is a FIFO", [](const std::string& a) { fifo(a + "/pictures/coin.png"); }, creator, 2,
         {"pictures/coin.png: is a FIFO"}},
        {"a picture that links to a device",
         [](const std::string& a) {
             fs::remove(a + "/pictures/coin.png");
             // /dev/zero never ends, so reading it to the end would not finish.
             fs::create_symlink("/dev/zero", a + "/pictures/coin.png");
         },
         creator, 2, {"pictures/coin.png: leads out of the asset folder", "/dev/zero"}},
        {"a model that is a folder", [](const std::string& a) { folder(a + "/models/bomb.gltf"); }, game, 2,
         {"models/bomb.gltf: is a folder"}},
        {"a model that is a FIFO", [](const std::string& a) { fifo(a + "/models/bomb.gltf"); }, game, 2,
         {"models/bomb.gltf: is a FIFO"}},
        {"a model that links out of the assets",
         [](const std::string& a) {
             // The copy is a complete model beside the assets folder, so only its place can be the
             // reason for the refusal. It is made before the remove, which takes its source away.
             fs::copy_file(a + "/models/bomb.gltf", a + "/../outside.gltf");
             fs::remove(a + "/models/bomb.gltf");
             fs::create_symlink(a + "/../outside.gltf", a + "/models/bomb.gltf");
         },
         game, 2, {"models/bomb.gltf: leads out of the asset folder", "outside.gltf"}},
        {"a model whose buffer file is a FIFO",
         [](const std::string& a) {
             // Points the model at a separate buffer file, so the fault is one step away from the
             // model; the line has to name both files.
             editJson(a + "/models/bomb.gltf", [](Json& j) { j["buffers"][0]["uri"] = "bomb.bin"; });
             fifo(a + "/models/bomb.bin");
         },
         game, 2, {"models/bomb.gltf: ", "models/bomb.bin: is a FIFO"}},
        {"a model whose buffer file is a folder",
         [](const std::string& a) {
             editJson(a + "/models/bomb.gltf", [](Json& j) { j["buffers"][0]["uri"] = "bomb.bin"; });
             folder(a + "/models/bomb.bin");
         },
         game, 2, {"models/bomb.gltf: ", "models/bomb.bin: is a folder"}},
        {"a model whose scene does not exist",
         [](const std::string& a) { editJson(a + "/models/bomb.gltf", [](Json& j) { j["scene"] = 7; }); }, game, 2,
         {"models/bomb.gltf: scene 7 does not exist"}},
        {"a model of points only",
         [](const std::string& a) {
             editJson(a + "/models/bomb.gltf", [](Json& j) { j["meshes"][0]["primitives"][0]["mode"] = 0; });
         },
         game, 2, {"models/bomb.gltf: no triangle meshes", "primitive 0 has mode 0"}},
        {"a sound cut to 100 bytes", [](const std::string& a) { cutTo(a + "/sounds/coin.ogg", 100); }, creator, 2,
         {"sounds/coin.ogg: not a readable Ogg Vorbis file", "cut short"}},
        {"a sound cut to half",
         [](const std::string& a) { cutTo(a + "/sounds/music_1.ogg", fs::file_size(a + "/sounds/music_1.ogg") / 2); },
         creator, 2, {"sounds/music_1.ogg: not a readable Ogg Vorbis file", "cut short"}},
        {"a sound with a flipped byte",
         [](const std::string& a) {
             std::string bytes = Files::ReadText(a + "/sounds/coin.ogg").value();
             // XOR with a value other than 0 always changes the byte, and the length stays the
             // same, so this must be reported as damage and not as a cut file. Ogg pages carry a
             // checksum that reveals it.
             bytes[bytes.size() / 2] ^= 0x5a;
             test::ReplaceFile(a + "/sounds/coin.ogg", bytes);
         },
         creator, 2, {"sounds/coin.ogg: not a readable Ogg Vorbis file", "damaged"}},
        {"a missing hero data file", [](const std::string& a) { fs::remove(a + "/Specifications/Characters/3_Superman.json"); },
         creator, 2, {"Specifications/Characters: no data file for the hero 'Superman'"}},
        {"a scene position of 1e308",
         [](const std::string& a) {
             // 1e308 is a valid double but far above the largest float, about 3.4e38, so the JSON
             // parses and only a range check can refuse it. The index in the message, 1, is the y
             // value.
             editJson(a + "/scenes/Game.scene.json", [](Json& j) { j["objects"][0]["position"] = {0, 1e308, 0}; });
         },
         game, 2, {"scenes/Game.scene.json: object '", "'position'[1]: 1e+308 is beyond"}},
        {"a template position of 1e308",
         [](const std::string& a) {
             editJson(a + "/templates/hero_model.json", [](Json& j) { j["root"]["position"] = {-1e308, 0, 0}; });
         },
         creator, 2, {"templates/hero_model.json: object '", "'position'[0]: -1e+308 is beyond"}},
        {"a creator anchor at -1e19",
         [](const std::string& a) {
             // Edited as text to hit one known entry: 28 is the length of the searched string. If
             // the scene no longer holds that text, find gives npos and replace throws, so the row
             // cannot pass by accident. The new text must be valid JSON, or another error would
             // come first.
             std::string f = a + "/scenes/CharacterCreator.scene.json", text = Files::ReadText(f).value();
             test::ReplaceFile(f, text.replace(text.find("\"anchoredPosition\": [0, 230]"), 28,
                                               "\"anchoredPosition\": [0, -1e19]"));
         },
         creator, 2, {"scenes/CharacterCreator.scene.json: object 'playButton'", "element 1: -1e+19 is beyond"}},
        {"a creator scale of 1e308",
         [](const std::string& a) {
             // The same kind of edit, with 24 as the length of the searched text; only the middle
             // number changes, hence index 1 in the message.
             std::string f = a + "/scenes/CharacterCreator.scene.json", text = Files::ReadText(f).value();
             test::ReplaceFile(f, text.replace(text.find("\"scale\": [1.7, 1.7, 1.7]"), 24, "\"scale\": [1.7, 1e308, 1.7]"));
         },
         creator, 2, {"scenes/CharacterCreator.scene.json: object 'platforms'", "'scale'[1]: 1e+308 is beyond"}},
        {"a part's size factor of 1e308",
         [](const std::string& a) {
             editJson(a + "/Specifications/PartsOfBody/Superman_Body.json", [](Json& j) { j["_sizeFactor"] = 1e308; });
         },
         creator, 2, {"Superman_Body.json: field '_sizeFactor': 1e+308 is beyond"}},
        {"a part's kind of 3e9",
         [](const std::string& a) {
             // 3e9 is more than a 32-bit signed int holds (2147483647). Written as 3e9 it is a
             // floating-point number, which is why the message shows 3000000000.0.
             editJson(a + "/Specifications/PartsOfBody/Superman_Body.json", [](Json& j) { j["_typePartOfBody"] = 3e9; });
         },
         creator, 2, {"Superman_Body.json: field '_typePartOfBody': 3000000000.0 is beyond"}},
        {"a scene list that is a name",
         [](const std::string& a) { test::ReplaceFile(a + "/config.json", R"({"scenes": "Game"})"); }, creator, 2,
         {"config.json: 'scenes' must be a list of scene names"}},
        {"a scene list holding a number",
         [](const std::string& a) { test::ReplaceFile(a + "/config.json", R"({"scenes": ["CharacterCreator", 1]})"); },
         creator, 2, {"config.json: 'scenes'[1] must be a scene name"}},
        {"a privacy address that is a number",
         [](const std::string& a) {
             test::ReplaceFile(a + "/config.json", R"({"scenes": ["CharacterCreator"], "privacyPolicyUrl": 5})");
         },
         creator, 2, {"config.json: 'privacyPolicyUrl' must be a text"}},
        {"a first scene that is missing",
         [](const std::string& a) { test::ReplaceFile(a + "/config.json", R"({"scenes": ["Nowhere", "Game"]})"); },
         creator, 2, {"config.json: 'scenes'[0]: no scene 'Nowhere'", "scenes/Nowhere.scene.json"}},
        {"a creator whose parts are out of the camera's sight",
         [](const std::string& a) {
             std::string f = a + "/scenes/CharacterCreator.scene.json", text = Files::ReadText(f).value();
             // The scene still loads, so this row tests the automatic player and not the loader.
             // No frame count is given: the run ends when the player gives up after 60 s of game
             // time, with its own status.
             test::ReplaceFile(f, text.replace(text.find("\"position\": [0, 1.0, -12]"), 25,
                                               "\"position\": [0, 1.0, 90000]"));
         },
         {"--headless", "--autoplay", "--levels", "1"}, AutoPlayer::kFailedRunStatus,
         {"the CharacterCreator screen has not moved on for 60 s of game time; stopping"}},
        {"a start panel whose play button has no size",
         [](const std::string& a) {
             editJson(a + "/templates/ui/game_screens.json", [](Json& j) {
                 // The object holding the button bound to GoToGame gets a rectangle of no size.
                 std::function<void(Json&)> walk = [&](Json& o) {
                     // Matches the object whose components mention the binding anywhere in their
                     // text, then shrinks only its RectTransform. The template stays valid, but
                     // the button offers no area to press.
                     if (o.is_object() && o.contains("components") &&
                         o["components"].dump().find("StartUI.GoToGame") != std::string::npos)
                         for (Json& c : o["components"])
                             if (c["type"] == "RectTransform") c["sizeDelta"] = {0, 0};
                     // Goes into arrays as well as objects, since the button may be nested at any
                     // depth. The walker is a std::function because a lambda cannot call itself by
                     // its own name when declared with auto.
                     if (o.is_structured())
                         for (Json& v : o) walk(v);
                 };
                 walk(j);
             });
         },
         {"--headless", "--autoplay", "--levels", "1", "--scene", "Game"}, AutoPlayer::kFailedRunStatus,
         {"the Game screen (the start panel) has not moved on for 60 s of game time; stopping"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each row, so the damage of one never reaches the next; links keep that
        // cheap compared with copying all the assets.
        test::TempDir copy;
        const std::string assets = copy.File("assets");
        test::LinkFiles(PARTFORGE_DEFAULT_ASSETS, assets);
        c.breakIt(assets);
        std::vector<std::string> args = c.args;
        for (const std::string& a : {std::string("--assets"), assets, std::string("--data-dir"), data_.path()})
            args.push_back(a);
        // The pending alarm survives execve, and SIGALRM ends a program that does not handle it,
        // so a hang becomes a wrong status instead of a stuck test.
        Outcome o = Run(args, [] { ::alarm(240); });
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        for (const std::string& w : c.words) EXPECT_NE(o.err.find(w), std::string::npos) << "no '" << w << "' in " << o.err;
        // The rows share data_, so what one run saved is cleared; otherwise the next game would
        // start from that progress and not from a first start.
        fs::remove_all(data_.path());
        fs::create_directory(data_.path());
    }
}

}  // namespace
}  // namespace pf
