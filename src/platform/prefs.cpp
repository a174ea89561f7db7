/*
 * Keeps named integers in memory and mirrors them to a JSON file in the data folder. Reads and
 * changes first make sure the map belongs to the current folder, loading it if not; each change
 * then rewrites the whole file.
 */
#include "platform/prefs.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pf::Prefs {
namespace {
constexpr const char* kFile = "prefs.json";
// The booted engine's preferences, read from its data folder on first use.
struct PrefsState : EngineState<PrefsState> {
    bool loaded = false;
    std::string dir;
    std::map<std::string, int> values;
};
PF_ENGINE_STATE(PrefsState, 20);
PrefsState& P() { return PrefsState::Get("preferences"); }

void EnsureLoaded() {
    if (P().loaded && P().dir == Files::DataDir()) return;
    // Set before reading, so a missing or broken file counts as loaded and is not tried again on
    // every call.
    P().loaded = true;
    P().dir = Files::DataDir();
    P().values.clear();
    std::string path = Files::InData(kFile);
    auto text = Files::ReadText(path);
    if (!text) return;
    try {
        auto j = nlohmann::json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : j.items()) {
            // One bad value rejects the whole file: with {"a": 1, "b": 2.5}, a is already stored
            // when b throws, which is why the handler clears the map.
            if (!v.is_number_integer()) throw std::runtime_error("value of \"" + k + "\" is not an integer");
            P().values[k] = v.get<int>();
        }
    } catch (const std::exception& e) {
        Log::Error("preferences file " + path + " is broken (" + e.what() + "); kept as " + path +
                   ".corrupt and starting with empty preferences");
        P().values.clear();
        Files::SetAside(path, ".corrupt");
    }
}

void Save() {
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
// Only drops the flag: the old values stay until the next call reads the file and replaces them.
void Reload() { P().loaded = false; }
}  // namespace pf::Prefs
