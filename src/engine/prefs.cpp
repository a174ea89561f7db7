#include "engine/prefs.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/serialize.h"

namespace pf::Prefs {
namespace {
constexpr const char* kFile = "prefs.json";
// The booted engine's preferences, read from its data folder on first use.
struct PrefsState : EngineState<PrefsState> {
    bool loaded = false;
    std::string dir;
    std::map<std::string, int> values;
    bool guarded = false;  // the file on disk could not be read or kept aside: leave it alone
};
PF_ENGINE_STATE(PrefsState, 20);
PrefsState& P() { return PrefsState::Get("preferences"); }

// The preferences are a handful of small numbers: anything larger is not a preferences file.
constexpr size_t kMaxPrefsBytes = size_t(1) << 20;
constexpr size_t kMaxPrefsDepth = 4;

void EnsureLoaded() {
    if (P().loaded && P().dir == Files::DataDir()) return;
    P().loaded = true;
    P().dir = Files::DataDir();
    P().values.clear();
    P().guarded = false;
    std::string path = Files::InData(kFile);
    Files::ReadResult r = Files::ReadRegular(path, kMaxPrefsBytes);
    if (r.status == Files::ReadStatus::Missing) return;
    try {
        if (!r.ok()) throw std::runtime_error(r.error.empty() ? "cannot be read" : r.error);
        auto j = ParseJsonBounded(r.text, kMaxPrefsDepth);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : j.items()) {
            if (!v.is_number_integer()) throw std::runtime_error("value of \"" + k + "\" is not an integer");
            // A number beyond the int range reads as the nearest int, never wrapped round.
            P().values[k] = v.is_number_unsigned() ? SaturatedInt(double(v.get<uint64_t>()))
                                                   : SaturatedInt(double(v.get<int64_t>()));
        }
    } catch (const std::exception& e) {
        P().values.clear();
        std::string why;
        std::string kept = Files::SetAside(path, ".corrupt", &why);
        if (!kept.empty()) {
            Log::Error("preferences file " + path + " is broken (" + e.what() + "); kept as " + kept +
                       " and starting with empty preferences");
        } else {
            // NOTE: a file that could not be moved out of the way is never saved over.
            P().guarded = true;
            Log::Error("preferences file " + path + " is broken (" + e.what() + ") and could not be kept aside (" +
                       why + "); starting with empty preferences that are not saved");
        }
    }
}

void Save() {
    if (P().guarded) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : P().values) j[k] = v;
    Files::WriteTextAtomic(Files::InData(kFile), j.dump());
}
}  // namespace

bool HasKey(const std::string& key) {
    EnsureLoaded();
    return P().values.count(key) > 0;
}
int GetInt(const std::string& key, int fallback) {
    EnsureLoaded();
    auto it = P().values.find(key);
    return it == P().values.end() ? fallback : it->second;
}
void SetInt(const std::string& key, int value) {
    EnsureLoaded();
    P().values[key] = value;
    Save();
}
void DeleteAll() {
    EnsureLoaded();
    P().values.clear();
    Save();
}
void Reload() { P().loaded = false; }
}  // namespace pf::Prefs
