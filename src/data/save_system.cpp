#include "data/save_system.h"

#include "platform/files.h"
#include "platform/log.h"

namespace pf {

std::string SaveSystem::FullPath(const std::string& filePath) { return Files::InData(filePath); }

bool SaveSystem::Save(const std::string& json, const std::string& filePath) {
    return Files::WriteTextAtomic(FullPath(filePath), json + "\n");
}

std::string SaveSystem::Load(const std::string& filePath) {
    std::string path = FullPath(filePath);
    if (!Files::Exists(path)) return "";
    auto text = Files::ReadJoinedLines(path);
    if (!text) {
        Log::Error("cannot read " + path + "; starting from the start data");
        return "";
    }
    return *text;
}

void SaveSystem::SetAsideBroken(const std::string& filePath, const std::string& why) {
    std::string path = FullPath(filePath);
    std::string kept = path + kBrokenSuffix;
    if (Files::SetAside(path, kBrokenSuffix))
        Log::Error(path + " cannot be read as a JSON object (" + why + "); kept as " + kept +
                   ", starting from the start data");
    else
        Log::Error(path + " cannot be read as a JSON object (" + why + ") and could not be kept as " + kept +
                   "; starting from the start data");
}

}  // namespace pf
