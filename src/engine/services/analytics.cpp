// Analytics client: JSON lines appended to analytics.jsonl, flushed per event.
#include "engine/analytics.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"

namespace pf::Analytics {

namespace {

// Per run of the engine.
struct State final : EngineModule {
    bool initialized = false;
    // Empty until SessionId() is first asked for it, and emptied again by Reset.
    std::string session;
    bool capturing = false;
    // Lines sent while capturing is on. They stay after StopCapture, until ClearCaptured.
    std::vector<SentEvent> captured;
    // Keeps a full disk from filling the log: only the first failed write is reported. Reset does
    // not clear it.
    bool warnedWrite = false;
};

State& S() { return Engine::Get().Module<State>(); }

std::string NewSessionId() {
    std::random_device rd;
    char buf[40];
    // The masks hold the middle groups to four digits, as %04x sets only a minimum width. The text
    // is 27 characters long, well within buf.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%08x", rd(), rd() & 0xffff, rd() & 0xffff, rd());
    return buf;
}

double WallSeconds() {
    using namespace std::chrono;
    // Dividing by 1000.0 and not 1000 keeps the milliseconds: 1500 ms gives 1.5.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

// Every event passes through here, and none needs Initialize first: SessionId() makes an id on
// demand, and a later Initialize keeps it.
void Send(const std::string& kind, nlohmann::json fields) {
    State& s = S();
    nlohmann::json line = nlohmann::json::object();
    line["time"] = WallSeconds();
    line["session"] = SessionId();
    line["kind"] = kind;
    // Copied after the three common members, so a field named time, session or kind would replace
    // the common one.
    for (auto& [k, v] : fields.items()) line[k] = v;
    // NOTE: events are the first thing to give way when the disk fills up: a line is dropped
    // rather than take the room the saves need.
    std::string why;
    if (!Files::AppendLine(LogPath(), line.dump(), kRotateAtBytes, kKeepFreeBytes, &why) && !s.warnedWrite) {
        s.warnedWrite = true;
        Log::Error("Analytics: events are being dropped (" + why + ")");
    }
    // Kept even when the write failed, so captured events do not depend on the disk.
    if (s.capturing) s.captured.push_back({kind, line});
}

}  // namespace

const char* StatusName(ProgressionStatus st) {
    switch (st) {
        case ProgressionStatus::Start: return "Start";
        case ProgressionStatus::Complete: return "Complete";
        case ProgressionStatus::Fail: return "Fail";
    }
    return "?";
}

const char* FlowName(FlowType f) { return f == FlowType::Source ? "Source" : "Sink"; }

std::string LogPath() { return Files::InData("analytics.jsonl"); }

const std::string& SessionId() {
    State& s = S();
    if (s.session.empty()) s.session = NewSessionId();
    return s.session;
}

// Writes the session start line once; further calls do nothing until Reset.
void Initialize() {
    State& s = S();
    if (s.initialized) return;
    s.initialized = true;
    Send("session", {{"event", "start"}});
}

bool IsInitialized() { return S().initialized; }

void DesignEvent(const std::string& eventName) { Send("design", {{"event", eventName}}); }

void ProgressionEvent(ProgressionStatus status, const std::string& p1, const std::string& p2) {
    // The inner braces become a JSON array, ["a", "b"] for p1 = "a" and p2 = "b": nlohmann makes
    // an object only when every element is itself a pair starting with a string.
    Send("progression", {{"status", StatusName(status)}, {"progression", {p1, p2}}});
}

void ProgressionEvent(ProgressionStatus status, const std::string& p1, const std::string& p2, const std::string& p3) {
    Send("progression", {{"status", StatusName(status)}, {"progression", {p1, p2, p3}}});
}

void ResourceEvent(FlowType flow, const std::string& currency, float amount, const std::string& itemType,
                   const std::string& itemId) {
    // The direction stands in "flow" alone; the amount is written with the sign it was given.
    Send("resource", {{"flow", FlowName(flow)},
                      {"currency", currency},
                      {"amount", amount},
                      {"itemType", itemType},
                      {"itemId", itemId}});
}

void StartCapture() { S().capturing = true; }
void StopCapture() { S().capturing = false; }
const std::vector<SentEvent>& Captured() { return S().captured; }
void ClearCaptured() { S().captured.clear(); }

// The next Initialize starts a new session under a new id. Captured lines and the capturing switch
// are left as they are.
void Reset() {
    State& s = S();
    s.initialized = false;
    s.session.clear();
}

}  // namespace pf::Analytics

namespace pf::Analytics::detail {
// Lets the social client write into the same log.
void SendLine(const std::string& kind, const nlohmann::json& fields) { Send(kind, fields); }
}  // namespace pf::Analytics::detail
