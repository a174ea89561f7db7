#include "platform/prefs.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace pf::Prefs {
namespace {
constexpr const char* kFile = "prefs.json";
bool g_loaded = false;
std::string g_dir;
std::map<std::string, int> g_values;

void EnsureLoaded() {
    if (g_loaded && g_dir == Files::DataDir()) return;
    g_loaded = true;
    g_dir = Files::DataDir();
    g_values.clear();
    std::string path = Files::InData(kFile);
    auto text = Files::ReadText(path);
    if (!text) return;
    try {
        auto j = nlohmann::json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : j.items()) {
            if (!v.is_number_integer()) throw std::runtime_error("value of \"" + k + "\" is not an integer");
            g_values[k] = v.get<int>();
        }
    } catch (const std::exception& e) {
        Log::Error("preferences file " + path + " is broken (" + e.what() + "); kept as " + path +
                   ".corrupt and starting with empty preferences");
        g_values.clear();
        Files::SetAside(path, ".corrupt");
    }
}

void Save() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : g_values) j[k] = v;
    Files::WriteTextAtomic(Files::InData(kFile), j.dump());
}
}  // namespace

bool HasKey(const std::string& key) {
    EnsureLoaded();
    return g_values.count(key) > 0;
}
int GetInt(const std::string& key, int fallback) {
    EnsureLoaded();
    auto it = g_values.find(key);
    return it == g_values.end() ? fallback : it->second;
}
void SetInt(const std::string& key, int value) {
    EnsureLoaded();
    g_values[key] = value;
    Save();
}
void DeleteAll() {
    EnsureLoaded();
    g_values.clear();
    Save();
}
void Reload() { g_loaded = false; }
}  // namespace pf::Prefs
