/*
 * Turns a web address or page name into a target for the browser, and passes vibration requests on
 * while they are switched on. ResolveWebPage does the checking without opening anything;
 * OpenWebPage builds on it and hands over the result. Failures travel as text: an empty target
 * means the reason is in `why`, while an empty result from OpenWebPage means success. The
 * vibration switch and counter are globals of the process, so booting a new engine does not reset
 * them.
 */
#include "engine/device.h"

#include <SDL.h>

#include <cctype>
#include <filesystem>

#include "engine/assets.h"

#ifdef __EMSCRIPTEN__
#include "engine/web/page.h"
#endif

namespace pf::Device {

namespace {
bool g_vibration = true;
int g_vibrations = 0;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A shipped page's name: letters, digits, '-', '_', '.', '/' separated folders, no way up or out.
bool IsPageName(const std::string& s) {
    // A leading slash or a ".." could lead the path out of the assets folder.
    if (s.empty() || s.front() == '/' || s.find("..") != std::string::npos) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '/')) return false;
    // The size test keeps the subtraction from wrapping and refuses a bare ".html"; "a.html", six
    // characters, passes.
    return s.size() > 5 && s.compare(s.size() - 5, 5, ".html") == 0;
}
}  // namespace

std::string ResolveWebPage(const std::string& address, std::string& why) {
    why.clear();
    // The comma expression fills `why` and then returns "". The cast keeps UTF-8 bytes above 127
    // from counting as negative, which would put them below the space.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ') return why = "a web address has no spaces or control characters: '" + address + "'", "";
    if (StartsWith(address, "https://") || StartsWith(address, "http://")) {
        std::string rest = address.substr(address.find("//") + 2);
        if (rest.empty() || rest.front() == '/') return why = "the web address names no host: '" + address + "'", "";
        return address;
    }
    if (!IsPageName(address))
        return why = "'" + address + "' is neither an http(s) address nor a page shipped with the game", "";
    if (!AssetStore::Get().Exists(address)) return why = "the page '" + address + "' is not among the game's assets", "";
#ifdef __EMSCRIPTEN__
    return address;  // the site serves the game's pages beside it
#else
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(AssetStore::Get().FullPath(address), ec);
    if (ec) return why = "cannot locate the page '" + address + "': " + ec.message(), "";
    return "file://" + full.string();
#endif
}

std::string OpenWebPage(const std::string& address) {
    std::string why;
    std::string target = ResolveWebPage(address, why);
    if (target.empty()) return why;
#ifdef __EMSCRIPTEN__
    if (!web::OpenInTab(target)) return "the browser did not open " + target + " (a pop-up blocker?)";
#else
    if (SDL_OpenURL(target.c_str()) != 0) return "cannot open " + target + ": " + SDL_GetError();
#endif
    return "";
}

void Vibrate(int milliseconds) {
    if (!g_vibration || milliseconds <= 0) return;
    // Counted before the platform branch, so a desktop run counts requests too.
    ++g_vibrations;
#ifdef __EMSCRIPTEN__
    web::Vibrate(milliseconds);
#endif
}

void SetVibrationEnabled(bool on) { g_vibration = on; }
bool VibrationEnabled() { return g_vibration; }
int VibrationsRequested() { return g_vibrations; }

}  // namespace pf::Device
