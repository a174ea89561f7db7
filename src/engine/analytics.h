// Analytics client: design, progression and resource events. Each event is appended as one JSON
// line to analytics.jsonl in the data folder and flushed at once; lines are only ever appended:
//   {"time":1718000000.125,"session":"5f0c...","kind":"design","event":"LevelStart7"}
//   {"time":...,"session":...,"kind":"progression","status":"Start","progression":["CurrentLevel 0","TotalLevel 1"]}
//   {"time":...,"session":...,"kind":"resource","flow":"Source","currency":"Scores","amount":12,
//    "itemType":"Count","itemId":"CurrentScores"}
// Initialize writes a "session" line. Events sent before Initialize are still recorded.
// Before the file grows past kRotateAtBytes it becomes analytics.1.jsonl (replacing an older one)
// and a new file is started; while the disk has less than kKeepFreeBytes free, events are dropped.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pf::Analytics {

enum class ProgressionStatus { Start, Complete, Fail };
enum class FlowType { Source, Sink };

constexpr size_t kRotateAtBytes = size_t(4) << 20;
constexpr size_t kKeepFreeBytes = size_t(1) << 20;

const char* StatusName(ProgressionStatus s);
const char* FlowName(FlowType f);

// One sent event as written to the file (without "time" and "session").
struct SentEvent {
    std::string kind;     // "session", "design", "progression", "resource"
    nlohmann::json line;  // the whole line as written
};

void Initialize();
bool IsInitialized();
// Random per run of the game, the same on every line of the run.
const std::string& SessionId();

void DesignEvent(const std::string& eventName);
void ProgressionEvent(ProgressionStatus status, const std::string& progression1, const std::string& progression2);
void ProgressionEvent(ProgressionStatus status, const std::string& progression1, const std::string& progression2,
                      const std::string& progression3);
void ResourceEvent(FlowType flow, const std::string& currency, float amount, const std::string& itemType,
                   const std::string& itemId);

// The log file of the current data folder.
std::string LogPath();

// In-memory sink: every event sent while capturing is also kept here (tests).
void StartCapture();
void StopCapture();
const std::vector<SentEvent>& Captured();
void ClearCaptured();

// Forgets initialisation and the session (a fresh run; tests).
void Reset();

}  // namespace pf::Analytics
