// Whole-file text access for the two save files in the persistent data folder
// ("Settings.txt", "PlayerProgress.txt"; no sub-folders).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/serialize.h"

namespace pf {

class SaveSystem {
public:
    // Writes json and one line break to the file. The old file is replaced only once the new
    // text is fully on disk, so a crash or a full disk never leaves half a save; a file that
    // already holds these bytes is not written again. Returns false when the file could not be
    // written: the first failure logs the file and why and tells the player on screen; the next
    // saves keep trying.
    bool Save(const std::string& json, const std::string& filePath);
    // The file's lines joined with nothing between them; "" when there is no file. A file that
    // is there but cannot be used (unreadable, not a regular file, too large) is kept aside like
    // a broken one, with an error line, and "" is returned: it is never overwritten. While the
    // file's saves fail, the text of the last save that failed is returned instead of the file
    // (the owner's next save writes it as soon as the disk takes it).
    std::string Load(const std::string& filePath);
    // A save file whose text is not a JSON object: logs an error naming the file and keeps it
    // beside itself as "<file>.corrupt" (older copies as ".corrupt.1" ...), so the owner can go
    // on with its start data.
    void SetAsideBroken(const std::string& filePath, const std::string& why);
    // Keeps the file aside in the same way before its owner writes over it, logging
    // "<file> <problem>; kept as <copy>, <then>". A file that cannot be moved is never written.
    void KeepAside(const std::string& filePath, const std::string& problem, const std::string& then);
    // "has a value of the wrong kind (LevelNumber: expected an integer, found "7")": the problem
    // for KeepAside of a file that ReadRecord read with wrong-kind values.
    static std::string WrongFields(const std::vector<FieldError>& wrong);

    static std::string FullPath(const std::string& filePath);
    static constexpr const char* kBrokenSuffix = ".corrupt";
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;

    // Saves that failed since the engine started (every owner together), and the last reason.
    static int FailedSaves();
    static std::string LastFailure();
};

}  // namespace pf
