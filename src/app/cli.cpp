#include "app/cli.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace pf {

const char* UsageText() {
    return "usage: partforge [options]\n"
           "  --headless               run without window or sound\n"
           "  --frames N               stop after N frames\n"
           "  --scene NAME             start in that scene\n"
           "  --data-dir DIR           where saves, preferences and analytics go\n"
           "  --seed N                 repeatable randomness\n"
           "  --record FILE            record input to FILE\n"
           "  --replay FILE            replay input from FILE\n"
           "  --autoplay               a built-in player plays the game\n"
           "  --levels N               with --autoplay: stop after N finished levels\n"
           "  --hero NAME              ready-made hero for a direct start of the Game scene\n"
           "  --screenshot FILE        write a PNG of a frame and exit\n"
           "  --at-frame N             the frame for --screenshot (default 1)\n"
           "  --window WxH             window size (default 540x960)\n"
           "  --safe-area x,y,w,h      emulate a phone's safe area, in pixels\n"
           "  --help                   this text\n";
}

namespace {
bool ParseLong(const std::string& s, long& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool ParseU64(const std::string& s, uint64_t& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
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
}  // namespace

bool ParseArgs(int argc, const char* const* argv, AppOptions& o, std::string& error) {
    o.engine.headless = false;  // the program opens a window unless --headless
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto need = [&](std::string& v) {
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.engine.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--autoplay") {
            o.engine.autoplay = true;
        } else if (a == "--frames") {
            if (!need(v)) return false;
            if (!ParseLong(v, o.frames) || o.frames < 0) return error = "--frames needs a whole number >= 0, got '" + v + "'", false;
        } else if (a == "--levels") {
            long n;
            if (!need(v)) return false;
            if (!ParseLong(v, n) || n < 1) return error = "--levels needs a whole number >= 1, got '" + v + "'", false;
            o.engine.autoplayLevels = static_cast<int>(n);
        } else if (a == "--at-frame") {
            long n;
            if (!need(v)) return false;
            if (!ParseLong(v, n) || n < 1) return error = "--at-frame needs a whole number >= 1, got '" + v + "'", false;
            o.engine.screenshotFrame = static_cast<int>(n);
        } else if (a == "--scene") {
            if (!need(o.scene)) return false;
        } else if (a == "--data-dir") {
            if (!need(o.engine.dataDir)) return false;
        } else if (a == "--hero") {
            if (!need(o.engine.hero)) return false;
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
        } else if (a == "--window") {
            if (!need(v)) return false;
            auto p = Split(v, 'x');
            long w, h;
            if (p.size() != 2 || !ParseLong(p[0], w) || !ParseLong(p[1], h) || w < 64 || h < 64 || w > 16384 || h > 16384)
                return error = "--window needs WxH with sizes from 64 to 16384, got '" + v + "'", false;
            o.engine.windowWidth = static_cast<int>(w);
            o.engine.windowHeight = static_cast<int>(h);
        } else if (a == "--safe-area") {
            if (!need(v)) return false;
            auto p = Split(v, ',');
            long n[4];
            bool ok = p.size() == 4;
            for (int k = 0; ok && k < 4; ++k) ok = ParseLong(p[k], n[k]) && n[k] >= 0;
            if (!ok) return error = "--safe-area needs x,y,w,h in whole pixels, got '" + v + "'", false;
            o.engine.safeAreaGiven = true;
            for (int k = 0; k < 4; ++k) o.engine.safeArea[k] = static_cast<float>(n[k]);
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return false;
        }
    }
    if (!o.engine.recordFile.empty() && !o.engine.replayFile.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    return true;
}

}  // namespace pf
