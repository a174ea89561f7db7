/*
 * Sends each message to a coloured stderr logger and, while capture is on, also keeps a prefixed
 * copy in memory. Capture happens before the logger filters by level, so SetConsoleLevelErrorsOnly
 * hides lines from the console but not from Captured. The end of the code is separate: it reports
 * a broken invariant and ends the process.
 */
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

#include "platform/check.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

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
std::shared_ptr<spdlog::logger> Logger() {
    // Built once on first use, because spdlog throws if the same logger name is registered twice.
    static std::shared_ptr<spdlog::logger> l = [] {
        auto lg = spdlog::stderr_color_mt("partforge");
        lg->set_pattern("[%l] %v");
        return lg;
    }();
    return l;
}
}  // namespace

void Info(const std::string& line) {
    if (g_capture) Keep("info: " + line);
    Logger()->info(line);
}
void Warn(const std::string& line) {
    if (g_capture) Keep("warn: " + line);
    Logger()->warn(line);
}
void Error(const std::string& line) {
    if (g_capture) Keep("error: " + line);
    Logger()->error(line);
}
void StartCapture() {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_capture = true;
    g_lines.clear();
}
// The kept lines stay readable until ClearCaptured or the next StartCapture.
void StopCapture() { g_capture = false; }
const std::vector<std::string>& Captured() { return g_lines; }
void ClearCaptured() {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.clear();
}
void SetConsoleLevelErrorsOnly(bool on) { Logger()->set_level(on ? spdlog::level::err : spdlog::level::info); }
}  // namespace pf::Log

namespace pf {

// Writes straight to stderr, so the message does not depend on the logger or its level. Does not
// return.
void InvariantBroken(const char* invariant, const char* condition, const char* file, int line) {
    std::fprintf(stderr, "partforge: invariant broken: %s (%s is false at %s:%d)\n", invariant, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace pf
