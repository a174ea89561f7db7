/*
 * Turns the command line into AppOptions and tests the paths a user names before they are used.
 * ParseArgs takes the flags one by one, then judges them together, so their order on the line does
 * not matter for the combinations. It stops at the first fault, returning false with one line for
 * the user in `error`, and the options may then be half filled. Parsing never touches the disk:
 * the file and folder checks are separate calls, which return an empty string when the path will
 * do and the message when it will not.
 */
#include "app/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

#include "engine/files.h"

namespace pf {

// Nothing ties this text to ParseFlag: a new flag, default or limit has to be changed in both
// places. The pieces join into one literal, so the caller has nothing to free.
const char* UsageText() {
    return "usage: partforge [options]\n"
           "  --headless               run without window or sound\n"
           "  --frames N               stop after N frames\n"
           "  --scene NAME             start in that scene\n"
           "  --data-dir DIR           where saves, preferences and analytics go\n"
           "  --assets DIR             a folder of assets used instead of the built-in ones\n"
           "  --seed N                 repeatable randomness\n"
           "  --record FILE            record input to FILE\n"
           "  --replay FILE            replay input from FILE\n"
           "  --autoplay               a built-in player plays the game\n"
           "  --levels N               with --autoplay: stop after N finished levels\n"
           "  --beginner               with --autoplay: play like a beginner (slow, unsteady, no plan)\n"
           "  --novice                 with --autoplay: play like a novice (slower and less steady still)\n"
           "  --screen-only            with --autoplay: go only for what the screen shows and look\n"
           "                           around for the rest, as a person must\n"
           "  --hero NAME              ready-made hero for a direct start of the Game scene\n"
           "  --screenshot FILE        write a PNG of a frame and exit (needs a window)\n"
           "  --at-frame N             with --screenshot: the frame (default 1)\n"
           "  --render-scale auto|S    draw the 3D scene at S (0.5 to 1) of the screen's size, or as\n"
           "                           the frame rate allows (the UI stays sharp; default 1)\n"
           "  --window WxH             window size (default 540x960)\n"
           "  --safe-area x,y,w,h      emulate a phone's safe area, in pixels\n"
           "  --stats                  show frame time, draws and allocations per frame (F3)\n"
           "  --help                   this text\n";
}

namespace {
bool ParseLong(const std::string& s, long& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so the end must be reached too: "12x"
    // is refused, as is a number too large for long.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// A whole number from lo to hi; out-of-range numbers are refused, never wrapped.
bool ParseInt(const std::string& s, int& v, long lo, long hi) {
    long n;
    // n has no value until ParseLong succeeds, so the parse has to come first in this chain.
    if (!ParseLong(s, n) || n < lo || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}
constexpr long kIntMax = std::numeric_limits<int>::max();
// from_chars takes no minus sign for an unsigned type, so "-1" is refused and does not wrap to a
// huge seed.
bool ParseU64(const std::string& s, uint64_t& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// "auto", or a plain decimal number from 0.5 to 1 (no exponent, no sign, nothing after it).
bool ParseRenderScale(const std::string& s, EngineOptions& o) {
    // The assignment's own value, true, is also the result.
    if (s == "auto") return o.renderScaleAuto = true;
    // The character filter comes before strtod, which would also take spaces, signs, exponents,
    // hex and "nan".
    if (s.empty() || s.size() > 8 || s.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // "1.0.0" passes the filter, but strtod stops at the second dot, short of the end, and "."
    // converts nothing; both are refused here.
    if (end != s.c_str() + s.size() || !(v >= 0.5 && v <= 1.0)) return false;
    // Clears an earlier "auto", so in "--render-scale auto --render-scale 0.75" the last one wins.
    o.renderScaleAuto = false;
    o.renderScale = static_cast<float>(v);
    return true;
}
// A scene is named, never reached by a path: letters, digits, '-' and '_'.
bool PlainName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}
// Kernel and device file systems: their files are the system's controls, never game files.
bool OnSystemFileSystem(const std::string& path) {
#ifdef __EMSCRIPTEN__
    (void)path;
    return false;  // the browser's storage has no such files
#else
    struct statfs fs {};
    // A path that does not exist also ends here with false, so callers pass one that exists, such
    // as the nearest existing parent folder.
    if (::statfs(path.c_str(), &fs) != 0) return false;
    // Compared as unsigned, because values such as 0xcafe4a11 do not fit a signed 32-bit number.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x73636673:  // securityfs
        case 0xcafe4a11:  // bpf
        case 0x62656570:  // configfs
        case 0xde5e81e4:  // efivarfs
        case 0x6165676c:  // pstore
        case 0x42494e4d:  // binfmt_misc
            return true;
        default: return false;
    }
#endif
}
// Empty fields are kept, so callers can count on the number of separators: "1,,2" gives three
// fields and an empty string gives one.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t a = 0;
    while (true) {
        size_t b = s.find(sep, a);
        out.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
    }
    return out;
}

// x,y,w,h in whole pixels, with an area that is not empty.
bool ParseSafeArea(const std::string& v, EngineOptions& o, std::string& error) {
    auto p = Split(v, ',');
    long n[4];
    bool ok = p.size() == 4;
    // `ok` guards each step: p is indexed only when it has four fields, and the loop stops at the
    // first bad one, so n is complete whenever ok is still true.
    for (int k = 0; ok && k < 4; ++k) ok = ParseLong(p[k], n[k]) && n[k] >= 0 && n[k] <= 16384;
    // The comma operator stores the message and then returns false; the same form is used
    // throughout the parsing below.
    if (!ok) return error = "--safe-area needs x,y,w,h in whole pixels from 0 to 16384, got '" + v + "'", false;
    if (n[2] == 0 || n[3] == 0) return error = "--safe-area needs a width and a height above 0, got '" + v + "'", false;
    o.safeAreaGiven = true;
    // Reached only after all the checks, so a refused area leaves the options untouched.
    for (int k = 0; k < 4; ++k) o.safeArea[k] = static_cast<float>(n[k]);
    return true;
}

// Takes the flag at argv[i] and its value (moving i past it); false with the line in `error`.
bool ParseFlag(int argc, const char* const* argv, int& i, AppOptions& o, std::string& error) {
    std::string a = argv[i];
    auto need = [&](std::string& v) {
        // A following word that starts with "--" counts as the next flag, so "--frames --headless"
        // reports a missing value. "-5" does pass and is left to the range checks; a file with
        // such a name can be given as "./--name".
        if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
            error = a + " needs a value";
            return false;
        }
        // i belongs to the loop in ParseArgs; moving it here keeps the value from being read as a
        // flag of its own.
        v = argv[++i];
        if (v.empty()) {
            error = a + " needs a value, got an empty one";
            return false;
        }
        return true;
    };
    std::string v;
    if (a == "--headless") {
        o.engine.headless = true;
    } else if (a == "--help" || a == "-h") {
        o.help = true;
    } else if (a == "--autoplay") {
        o.game.autoplay = true;
    } else if (a == "--beginner") {
        o.game.autoplayBeginner = true;
    } else if (a == "--novice") {
        o.game.autoplayNovice = true;
    } else if (a == "--screen-only") {
        o.game.autoplayScreenOnly = true;
    } else if (a == "--stats") {
        o.engine.stats = true;
    } else if (a == "--frames") {
        if (!need(v)) return false;
        // 0 is a valid count. CheckTogether takes any value from 0 up as a limit that was given.
        if (!ParseLong(v, o.frames) || o.frames < 0) return error = "--frames needs a whole number >= 0, got '" + v + "'", false;
    } else if (a == "--levels") {
        if (!need(v)) return false;
        // The lower bound of 1 matters beyond the message: CheckTogether recognizes a given
        // --levels by a value above 0.
        if (!ParseInt(v, o.game.autoplayLevels, 1, kIntMax))
            return error = "--levels needs a whole number from 1 to " + std::to_string(kIntMax) + ", got '" + v + "'", false;
    } else if (a == "--at-frame") {
        if (!need(v)) return false;
        if (!ParseInt(v, o.engine.screenshotFrame, 1, kIntMax))
            return error = "--at-frame needs a whole number from 1 to " + std::to_string(kIntMax) + ", got '" + v + "'", false;
        // The frame has a default, so its value alone cannot show whether the user asked for one;
        // CheckTogether needs to know.
        o.atFrameGiven = true;
    } else if (a == "--scene") {
        if (!need(o.scene)) return false;
        // The name is already stored in the options when it is tested, so a refused one stays
        // there after the false result.
        if (!PlainName(o.scene))
            return error = "--scene needs a scene's name (letters, digits, - and _), got '" + o.scene + "'", false;
    } else if (a == "--data-dir") {
        if (!need(o.engine.dataDir)) return false;
    } else if (a == "--assets") {
        if (!need(o.engine.assetsDir)) return false;
    } else if (a == "--hero") {
        if (!need(o.game.hero)) return false;
        o.heroGiven = true;
    } else if (a == "--record") {
        if (!need(o.engine.recordFile)) return false;
    } else if (a == "--replay") {
        if (!need(o.engine.replayFile)) return false;
    } else if (a == "--screenshot") {
        if (!need(o.engine.screenshotFile)) return false;
    } else if (a == "--seed") {
        if (!need(v)) return false;
        if (!ParseU64(v, o.engine.seed)) return error = "--seed needs a whole number >= 0, got '" + v + "'", false;
        o.engine.seedGiven = true;
    } else if (a == "--render-scale") {
        if (!need(v)) return false;
        if (!ParseRenderScale(v, o.engine))
            return error = "--render-scale needs auto or a number from 0.5 to 1, got '" + v + "'", false;
        o.renderScaleGiven = true;
    } else if (a == "--window") {
        if (!need(v)) return false;
        // "540x960" gives the fields 540 and 960. "540" gives one field and "540x960x2" three, and
        // both are refused before p[1] or the sizes are read.
        auto p = Split(v, 'x');
        long w, h;
        if (p.size() != 2 || !ParseLong(p[0], w) || !ParseLong(p[1], h) || w < 64 || h < 64 || w > 16384 || h > 16384)
            return error = "--window needs WxH with sizes from 64 to 16384, got '" + v + "'", false;
        o.engine.windowWidth = static_cast<int>(w);
        o.engine.windowHeight = static_cast<int>(h);
    } else if (a == "--safe-area") {
        // Either call has already written its own message, so none is added here.
        if (!need(v) || !ParseSafeArea(v, o.engine, error)) return false;
    } else {
        error = "unknown option '" + a + "' (see --help)";
        return false;
    }
    return true;
}

// The flags taken together; false with the line in `error`.
bool CheckTogether(const AppOptions& o, std::string& error) {
    // Flags that only mean something beside another are refused alone, so that a mistyped line
    // does not run a different game without a word.
    for (auto [given, flag, needs] : {std::tuple{o.game.autoplayLevels > 0, "--levels", "--autoplay"},
                                      std::tuple{o.game.autoplayBeginner, "--beginner", "--autoplay"},
                                      std::tuple{o.game.autoplayNovice, "--novice", "--autoplay"},
                                      std::tuple{o.game.autoplayScreenOnly, "--screen-only", "--autoplay"}}) {
        // With "--levels 3" alone, the first tuple is given while autoplay is off, and the line
        // reads "--levels is only used with --autoplay".
        if (given && !o.game.autoplay) return error = std::string(flag) + " is only used with " + needs, false;
    }
    // The comparison is exact, so "--scene game" does not satisfy it.
    if (o.heroGiven && o.scene != "Game") {
        error = "--hero is only used with --scene Game (a ready-made hero for a direct start of the fight)";
        return false;
    }
    if (!o.engine.recordFile.empty() && !o.engine.replayFile.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    if (o.game.autoplayBeginner && o.game.autoplayNovice) {
        error = "--beginner and --novice cannot be used together";
        return false;
    }
    if (!o.engine.screenshotFile.empty() && o.engine.headless) {
        error = "--screenshot needs a window: it cannot be used with --headless";
        return false;
    }
    if (o.atFrameGiven && o.engine.screenshotFile.empty()) {
        error = "--at-frame is only used with --screenshot";
        return false;
    }
    // Only auto is refused, as its scale follows the frame rate; a fixed "--render-scale 0.5" may
    // go with a screenshot.
    if (!o.engine.screenshotFile.empty() && o.renderScaleGiven && o.engine.renderScaleAuto) {
        error = "--render-scale auto cannot be used with --screenshot: a shot is drawn the same every time";
        return false;
    }
    // With --frames 10, --at-frame 10 passes and 11 is refused, since the run would end before the
    // shot. Without a frame limit there is nothing to compare.
    if (!o.engine.screenshotFile.empty() && o.frames >= 0 && o.engine.screenshotFrame > o.frames) {
        error = "--at-frame " + std::to_string(o.engine.screenshotFrame) + " comes after the last frame (--frames " +
                std::to_string(o.frames) + ")";
        return false;
    }
    return true;
}
}  // namespace

bool ParseArgs(int argc, const char* const* argv, AppOptions& o, std::string& error) {
    // Set before the loop, so that --headless can still turn it on.
    o.engine.headless = false;  // the program opens a window unless --headless
    // Starts at 1 because argv[0] is the program's name. ParseFlag moves i past a value by itself.
    for (int i = 1; i < argc; ++i)
        if (!ParseFlag(argc, argv, i, o, error)) return false;
    return CheckTogether(o, error);
}

std::string CheckInputFile(const std::string& flag, const std::string& file) {
    // Only the outcome of this read is used, so a bad file is reported before anything depends on
    // it.
    Files::ReadResult r = Files::ReadRegular(file);
    if (r.status == Files::ReadStatus::Missing) return flag + " " + file + ": no such file";
    if (!r.ok()) return flag + " " + file + ": " + r.error;
    return "";
}

std::string CheckOutputFile(const std::string& flag, const std::string& file) {
    struct stat st {};
    std::string folder = std::filesystem::path(file).parent_path().string();
    // Tests the file itself when it exists, otherwise the folder it would be made in: "out/a.png"
    // gives "out", and a bare "a.png" gives ".".
    if (OnSystemFileSystem(::stat(file.c_str(), &st) == 0 ? file : folder.empty() ? "." : folder))
        return flag + " " + file + ": is one of the system's kernel or device files, not a file to write";
    if (::stat(file.c_str(), &st) == 0) {
        // stat follows links, so a link to a regular file is accepted and a link to a device or
        // folder is not.
        if (!S_ISREG(st.st_mode)) return flag + " " + file + ": is not a regular file";
        // O_NONBLOCK keeps the open from waiting should the path have become a pipe since the
        // stat.
        int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);  // no O_TRUNC: nothing changes
        if (fd < 0) return flag + " " + file + ": cannot be written (" + std::strerror(errno) + ")";
        ::close(fd);
        return "";
    }
    std::string dir = std::filesystem::path(file).parent_path().string();
    if (dir.empty()) dir = ".";
    // Whether a file can be made there, found by making one and taking it away again.
    std::string probe = dir + "/.partforge-probe-XXXXXX";
    // mkostemp writes the name it chose over the X's in probe, which is how unlink finds the file,
    // and it never opens one that already exists.
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return flag + " " + file + ": cannot be written in " + dir + " (" + std::strerror(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

std::string CheckDataFolder(const std::string& dir) {
    std::error_code ec;
    // Resolves links and ".." in the part that exists and keeps the rest, so "/usr/../etc" is
    // compared as "/etc" and the folder need not exist yet.
    std::filesystem::path real = std::filesystem::weakly_canonical(dir, ec);
    if (ec) real = dir;
    const std::string refuse = "--data-dir " + dir + ": ";
    for (const char* system : {"/", "/bin", "/boot", "/dev", "/etc", "/lib", "/lib64", "/proc", "/run", "/sbin",
                               "/sys", "/usr", "/var"})
        if (real == system) return refuse + "is a system folder, not one the game can own";
    // statfs needs an existing path, so the loop climbs to the nearest one: for "/proc/a/b" with
    // no such entry it stops at "/proc". A relative path with no existing part ends empty and
    // skips the test.
    std::string probe = real.string();
    while (!probe.empty() && !std::filesystem::exists(probe, ec)) probe = std::filesystem::path(probe).parent_path().string();
    if (!probe.empty() && OnSystemFileSystem(probe))
        return refuse + "is on the system's kernel or device files, not a folder the game can own";
    // A folder that holds devices, pipes or sockets belongs to the system or to another program.
    for (auto it = std::filesystem::directory_iterator(real, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // symlink_status does not follow links, so a link to a device is judged as a link and
        // passes. Only direct entries are examined, not those in subfolders.
        auto kind = it->symlink_status(ec).type();
        using T = std::filesystem::file_type;
        if (kind == T::block || kind == T::character || kind == T::fifo || kind == T::socket)
            return refuse + "holds " + it->path().filename().string() +
                   ", which is not a file; it is not a folder the game can own";
    }
    // A folder that does not exist yet also gets here: opening it sets ec, and the loop above
    // never runs.
    return "";
}

}  // namespace pf
