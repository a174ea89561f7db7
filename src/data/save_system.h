// Whole-file text access for the two save files in the persistent data folder
// ("Settings.txt", "PlayerProgress.txt"; no sub-folders).
#pragma once
#include <string>

namespace pf {

class SaveSystem {
public:
    // Writes json and one line break to the file. The old file is replaced only once the new
    // text is fully on disk, so a crash or a full disk never leaves half a save. Returns false
    // (with an error line in the log) when the file could not be written.
    bool Save(const std::string& json, const std::string& filePath);
    // The file's lines joined with nothing between them; "" when there is no file.
    std::string Load(const std::string& filePath);
    // A save file whose text is not a JSON object: logs an error naming the file and keeps it
    // beside itself as "<file>.corrupt", so the owner can go on with its start data.
    void SetAsideBroken(const std::string& filePath, const std::string& why);

    static std::string FullPath(const std::string& filePath);
    static constexpr const char* kBrokenSuffix = ".corrupt";
};

}  // namespace pf
