#include "data/save_system.h"

#include <map>
#include <set>

#include "data/save_failure_notice.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/page.h"
#endif

namespace pf {
namespace {

// What the saves of one run of the engine went through.
struct SaveState final : EngineModule {
    int failed = 0;
    std::string lastFailure;
    std::set<std::string> failing;  // files whose last save failed
    std::set<std::string> guarded;  // files that could not be read nor kept aside: never written
    // The newest text of each file whose last save failed: what the file would hold. Kept until a
    // save of that file goes through; the file's next Load returns it instead of the older file,
    // so play never goes back while the disk refuses. Nothing else may read it.
    std::map<std::string, std::string> unsaved;
};

SaveState& State() { return Engine::Get().Module<SaveState>(); }

void NoteFailure(const std::string& path, const std::string& why) {
    SaveState& s = State();
    ++s.failed;
    s.lastFailure = why;
    bool first = s.failing.empty();
    if (s.failing.insert(path).second) Log::Error(why + "; progress is not being saved, trying again at the next save");
    if (first) SaveFailureNotice::Show();
}

#ifdef __EMSCRIPTEN__
// In a browser a save lands in memory first and reaches the browser's storage a moment later:
// a write there that fails (a full quota) or never answers counts as a failing save of the
// storage as a whole, shown once until a write works again; the page keeps retrying.
const bool kWatchesBrowserStorage = [] {
    web::SetStorageListener([](bool ok, const std::string& why) {
        if (!Engine::Running()) return;
        const std::string what = "the browser's storage";
        if (!ok) NoteFailure(what, "saving to " + what + " failed (" + why + ")");
        else if (State().failing.erase(what)) Log::Info("progress is being saved to " + what + " again");
    });
    return true;
}();
#endif

}  // namespace

std::string SaveSystem::FullPath(const std::string& filePath) { return Files::InData(filePath); }

int SaveSystem::FailedSaves() { return State().failed; }
std::string SaveSystem::LastFailure() { return State().lastFailure; }

bool SaveSystem::Save(const std::string& json, const std::string& filePath) {
    std::string path = FullPath(filePath);
    SaveState& s = State();
    if (s.guarded.count(path)) {
        s.unsaved[path] = json;
        NoteFailure(path, "not writing " + path + ": the file there could not be read nor kept aside");
        return false;
    }
    std::string why;
    bool wrote = false;
    if (!Files::WriteTextAtomic(path, json + "\n", &why, &wrote)) {
        s.unsaved[path] = json;
        NoteFailure(path, why);
        return false;
    }
    s.unsaved.erase(path);
    // NOTE: a save skipped because the file already holds these bytes says nothing of the disk.
    if (wrote && s.failing.erase(path)) Log::Info(path + " is being saved again");
    return true;
}

std::string SaveSystem::Load(const std::string& filePath) {
    std::string path = FullPath(filePath);
    if (auto it = State().unsaved.find(path); it != State().unsaved.end()) return it->second;
    Files::ReadResult r = Files::ReadRegular(path, kMaxFileBytes);
    if (r.ok()) return Files::JoinLines(r.text);
    if (r.status == Files::ReadStatus::Missing) return "";
    // NOTE: a file that is there but cannot be read may still hold the player's progress; it
    // is moved out of the way, never replaced by the start data.
    std::string why;
    std::string kept = Files::SetAside(path, kBrokenSuffix, &why);
    if (!kept.empty()) {
        Log::Error(path + " " + r.error + "; kept as " + kept + ", starting from the start data");
    } else {
        State().guarded.insert(path);
        Log::Error(path + " " + r.error + " and could not be kept aside (" + why +
                   "); starting from the start data without saving over it");
    }
    return "";
}

void SaveSystem::SetAsideBroken(const std::string& filePath, const std::string& why) {
    KeepAside(filePath, "cannot be read as a JSON object (" + why + ")", "starting from the start data");
}

void SaveSystem::KeepAside(const std::string& filePath, const std::string& problem, const std::string& then) {
    std::string path = FullPath(filePath);
    std::string err;
    std::string kept = Files::SetAside(path, kBrokenSuffix, &err);
    if (!kept.empty()) {
        Log::Error(path + " " + problem + "; kept as " + kept + ", " + then);
    } else {
        State().guarded.insert(path);
        Log::Error(path + " " + problem + " and could not be kept aside (" + err + "); " + then +
                   " without saving over it");
    }
}

std::string SaveSystem::WrongFields(const std::vector<FieldError>& wrong) {
    std::string out = wrong.size() == 1 ? "has a value of the wrong kind (" : "has values of the wrong kind (";
    for (size_t i = 0; i < wrong.size(); ++i) out += (i ? "; " : "") + wrong[i].field + ": " + wrong[i].what();
    return out + ")";
}

}  // namespace pf
