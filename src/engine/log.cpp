/*
 * Sends log lines to the console and, while capture is on, also keeps a prefixed copy in memory.
 * Info, Warn and Error take the same path: Keep first, then Print, which has one form on spdlog
 * and one for the browser. Console filtering happens only from Print onwards, so quieting the
 * console leaves the captured lines complete.
 */
#include "engine/log.h"

#include <cstdio>
#include <cstdlib>

#include "engine/check.h"

#ifndef __EMSCRIPTEN__
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#endif

#include <atomic>
#include <mutex>

namespace pf::Log {
namespace {
bool g_capture = false;
std::vector<std::string> g_lines;
std::mutex g_linesMutex;  // background threads (the sound decoder) log too
void Keep(std::string line) {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back(std::move(line));
}
enum class Level { kInfo, kWarn, kError };
#ifndef __EMSCRIPTEN__
// Built once, on the first call: spdlog registers loggers by name and throws if the same name is
// created twice.
std::shared_ptr<spdlog::logger> Logger() {
    static std::shared_ptr<spdlog::logger> l = [] {
        auto lg = spdlog::stderr_color_mt("partforge");
        lg->set_pattern("[%l] %v");
        return lg;
    }();
    return l;
}
void Print(Level level, const std::string& line) {
    // Indexed by Level, so the order must match the enum: kWarn is 1 and picks spdlog's warn.
    static const spdlog::level::level_enum kLevels[] = {spdlog::level::info, spdlog::level::warn, spdlog::level::err};
    Logger()->log(kLevels[static_cast<int>(level)], line);
}
#else
// In the browser the lines go to the console as they are, in the desktop's "[level] line" form:
// a formatting logger would be a sizeable share of the program a phone downloads.
std::atomic<bool> g_errorsOnly{false};
void Print(Level level, const std::string& line) {
    static const char* const kNames[] = {"info", "warning", "error"};
    if (g_errorsOnly && level != Level::kError) return;
    std::fprintf(stderr, "[%s] %s\n", kNames[static_cast<int>(level)], line.c_str());
}
#endif
}  // namespace

void Info(const std::string& line) {
    if (g_capture) Keep("info: " + line);
    Print(Level::kInfo, line);
}
void Warn(const std::string& line) {
    if (g_capture) Keep("warn: " + line);
    Print(Level::kWarn, line);
}
void Error(const std::string& line) {
    if (g_capture) Keep("error: " + line);
    Print(Level::kError, line);
}
// Drops lines from an earlier capture, so each one starts empty.
void StartCapture() {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_capture = true;
    g_lines.clear();
}
// Lines already kept stay readable until ClearCaptured or the next StartCapture.
void StopCapture() { g_capture = false; }
const std::vector<std::string>& Captured() { return g_lines; }
void ClearCaptured() {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.clear();
}
#ifndef __EMSCRIPTEN__
void SetConsoleLevelErrorsOnly(bool on) { Logger()->set_level(on ? spdlog::level::err : spdlog::level::info); }
#else
void SetConsoleLevelErrorsOnly(bool on) { g_errorsOnly = on; }
#endif
}  // namespace pf::Log

namespace pf {

// Writes straight to stderr, so neither the console level nor capture applies; the flush comes
// first because abort need not flush streams.
void InvariantBroken(const char* invariant, const char* condition, const char* file, int line) {
    std::fprintf(stderr, "partforge: invariant broken: %s (%s is false at %s:%d)\n", invariant, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace pf
