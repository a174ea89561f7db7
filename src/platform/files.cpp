/*
 * Finds the data folder and reads, writes, appends and renames files given by path. The folder is
 * a single process-wide string, worked out on first use unless SetDataDir has filled it. The other
 * functions take full paths, which InData builds from a bare file name. Failures come back as
 * return values: false, nullopt or an error text.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace pf::Files {
namespace {
// Empty means not chosen yet, so SetDataDir("") makes the next DataDir call work out the default
// again.
std::string g_dataDir;
}

std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/partforge";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/partforge";
    return "./partforge-data";
}

const std::string& DataDir() {
    if (g_dataDir.empty()) g_dataDir = DefaultDataDir();
    return g_dataDir;
}

void SetDataDir(const std::string& dir) { g_dataDir = dir; }

// An existing folder is no error. This only checks the folder; it does not select it, which takes
// SetDataDir.
std::string PrepareDataDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create data folder " + dir + ": " + ec.message();
    if (!fs::is_directory(dir, ec)) return "data folder " + dir + " is not a folder";
    if (access(dir.c_str(), W_OK) != 0) return "data folder " + dir + " is not writable: " + std::strerror(errno);
    return "";
}

std::string InData(const std::string& fileName) { return DataDir() + "/" + fileName; }

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// An empty file gives an empty string, not nullopt, so callers can tell it from a missing one.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Drops a carriage return at each line end too, so "ab\r\ncd\n" gives "abcd".
std::optional<std::string> ReadJoinedLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string out, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line;
    }
    return out;
}

bool WriteTextAtomic(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    // O_TRUNC clears whatever an interrupted earlier write left under the temporary name.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only part of the text, so the loop moves on by the count it returns and
        // retries when a signal interrupts it.
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            Log::Error("cannot write " + path + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        Log::Error("cannot write " + path + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Log::Error("cannot replace " + path + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool AppendLine(const std::string& path, const std::string& line) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return false;
    out << line << '\n';
    // Flushing now makes a failed write show in the returned stream state.
    out.flush();
    return static_cast<bool>(out);
}

bool SetAside(const std::string& path, const std::string& suffix) {
    std::error_code ec;
    fs::rename(path, path + suffix, ec);
    return !ec;
}

}  // namespace pf::Files
