// The persistent data folder and whole-file text access. Writes go to a temporary file of a
// unique name in the same folder, are flushed, then renamed into place and the folder flushed:
// a crash never leaves half a file, and two writers never share a temporary file.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace pf::Files {
// The booted engine's data folder (its options' dataDir from --data-dir, else
// $XDG_DATA_HOME/partforge, else ~/.local/share/partforge).
const std::string& DataDir();
void SetDataDir(const std::string& dir);
// Creates the folder if missing and checks that it can be written; returns an error text or "".
std::string PrepareDataDir(const std::string& dir);
std::string DefaultDataDir();
std::string InData(const std::string& fileName);

// One running game per data folder: takes the folder's lock file for the life of the process.
// Returns an error text ("... is in use by another running game") or "". Taking it again from
// the same process fails too; UnlockDataDir lets it go.
std::string LockDataDir(const std::string& dir);
void UnlockDataDir();
// Removes temporary files that a killed writer left in the folder (call while holding the lock).
void RemoveStaleTemporaries(const std::string& dir);

bool Exists(const std::string& path);

// Reading whole files. Only regular files are read (a FIFO or a device never blocks or floods
// the game), and never more than maxBytes.
enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string text;
    std::string error;  // why it could not be read, for an error line (empty when Ok or Missing)
    bool ok() const { return status == ReadStatus::Ok; }
};
constexpr size_t kMaxAssetBytes = size_t(256) << 20;
ReadResult ReadRegular(const std::string& path, size_t maxBytes = kMaxAssetBytes);
// The whole file, or nullopt when it does not exist or cannot be read.
std::optional<std::string> ReadText(const std::string& path);
// The lines of text joined with no separator ("\r" before a line break dropped too).
std::string JoinLines(const std::string& text);
std::optional<std::string> ReadJoinedLines(const std::string& path);

// Atomic replace. A file that already holds exactly these bytes is left alone (*wrote false).
// Returns false on failure with the reason in *error when given (the old file is then untouched).
bool WriteTextAtomic(const std::string& path, const std::string& text, std::string* error = nullptr,
                     bool* wrote = nullptr);

// Appends one line (one write; a part-written line is cut off again). The file is moved to
// "<stem>.1<ext>" (replacing an older one) before it would grow past rotateAtBytes, and nothing
// is written while the folder's disk has less than keepFreeBytes left, so that a log never
// takes the room the saves need. Returns false when the line was dropped.
bool AppendLine(const std::string& path, const std::string& line, size_t rotateAtBytes = 0,
                size_t keepFreeBytes = 0, std::string* error = nullptr);

// Keeps a broken file beside itself as <path><suffix>: the newest copy takes that name and older
// ones move to <path><suffix>.1 .. <path><suffix>.<keep-1>; the oldest beyond that is removed.
// Returns the name it was kept under, or "" (with the reason in *error) when it could not be moved.
constexpr int kBrokenCopiesKept = 5;
std::string SetAside(const std::string& path, const std::string& suffix, std::string* error = nullptr);
}  // namespace pf::Files
