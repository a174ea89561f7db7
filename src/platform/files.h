// The persistent data folder and whole-file text access. Writes go to a temporary file in the
// same folder, are flushed, then renamed into place: a crash never leaves half a file.
#pragma once
#include <optional>
#include <string>

namespace pf::Files {
// The data folder (from --data-dir, else $XDG_DATA_HOME/partforge, else ~/.local/share/partforge).
const std::string& DataDir();
void SetDataDir(const std::string& dir);
// Creates the folder if missing and checks that it can be written; returns an error text or "".
std::string PrepareDataDir(const std::string& dir);
std::string DefaultDataDir();
std::string InData(const std::string& fileName);

bool Exists(const std::string& path);
// The whole file, or nullopt when it does not exist or cannot be read.
std::optional<std::string> ReadText(const std::string& path);
// Reads line by line and joins the lines with no separator.
std::optional<std::string> ReadJoinedLines(const std::string& path);
// Atomic replace; returns false (and logs) on failure.
bool WriteTextAtomic(const std::string& path, const std::string& text);
bool AppendLine(const std::string& path, const std::string& line);
// Keeps a broken file beside itself as <path><suffix> (replacing an older one).
bool SetAside(const std::string& path, const std::string& suffix);
}  // namespace pf::Files
