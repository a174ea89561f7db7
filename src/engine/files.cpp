#include "engine/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"

#ifdef __EMSCRIPTEN__
#include "engine/web/page.h"
#endif

namespace fs = std::filesystem;

namespace pf::Files {
namespace {
// The data folder of the booted engine: its --data-dir, else the default, found on first use.
struct DataFolder : EngineState<DataFolder> {
    std::string dir;
    explicit DataFolder(Engine& e) : dir(e.options().dataDir) {}
};
PF_ENGINE_STATE(DataFolder, 0);
DataFolder& D() { return DataFolder::Get("the data folder"); }

int g_lockFd = -1;

constexpr const char* kLockFile = "partforge.lock";
constexpr const char* kTempMark = ".tmp-";

std::string Errno() { return std::strerror(errno); }

// In a browser the files live in memory until written to the browser's storage: do that right
// after every change, so a closed tab loses nothing that was saved.
void Persist() {
#ifdef __EMSCRIPTEN__
    web::PersistData();
#endif
}

std::string ParentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Flushes a folder so that a rename inside it survives a power cut.
void SyncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems cannot flush a folder (EINVAL); the rename still stands
    ::close(fd);
}

bool WriteAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
}
}  // namespace

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
    return "/data";  // the page mounts the browser's storage there before the game starts
#endif
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/partforge";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/partforge";
    return "./partforge-data";
}

const std::string& DataDir() {
    DataFolder& d = D();
    if (d.dir.empty()) d.dir = DefaultDataDir();
    return d.dir;
}

void SetDataDir(const std::string& dir) { D().dir = dir; }

std::string PrepareDataDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create data folder " + dir + ": " + ec.message();
    if (!fs::is_directory(dir, ec)) return "data folder " + dir + " is not a folder";
    if (access(dir.c_str(), W_OK) != 0) return "data folder " + dir + " is not writable: " + Errno();
    return "";
}

std::string InData(const std::string& fileName) { return DataDir() + "/" + fileName; }

std::string LockDataDir(const std::string& dir) {
    std::string path = dir + "/" + kLockFile;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return "cannot create the lock file " + path + ": " + Errno();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return "data folder " + dir + " is in use by another running game";
        return "cannot lock " + path + ": " + std::strerror(e);
    }
    UnlockDataDir();
    g_lockFd = fd;
    return "";
}

void UnlockDataDir() {
    if (g_lockFd >= 0) ::close(g_lockFd);
    g_lockFd = -1;
}

void RemoveStaleTemporaries(const std::string& dir) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        auto at = name.rfind(kTempMark);
        if (at == std::string::npos || name.size() != at + std::strlen(kTempMark) + 6) continue;
        if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
        fs::remove(e.path(), ec);
    }
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

namespace {
// Why a file of this kind is not read, for an error line.
std::string NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    return "is not a regular file";
}
}  // namespace

ReadResult ReadRegular(const std::string& path, size_t maxBytes) {
    ReadResult r;
    // What is plainly not a file is refused without opening it (opening a device can act on it).
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        r.status = ReadStatus::NotRegular;
        r.error = NotRegularReason(before.st_mode);
        return r;
    }
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return r;
        r.status = ReadStatus::Unreadable;
        r.error = "cannot be opened: " + Errno();
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.status = ReadStatus::Unreadable;
        r.error = "cannot be examined: " + Errno();
    } else if (!S_ISREG(st.st_mode)) {
        r.status = ReadStatus::NotRegular;
        r.error = NotRegularReason(st.st_mode);
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.status = ReadStatus::TooLarge;
        r.error = "is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        r.status = ReadStatus::Ok;
        // A byte more than the file holds, so that the read which finds its end needs no room of
        // its own (a doubled buffer would stay as the text's capacity: the font's 0.7 MB held twice).
        r.text.resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        while (true) {
            if (got == r.text.size()) {
                // The file may have grown since fstat: read on, but never past the limit.
                if (got > maxBytes) break;
                r.text.resize(std::min(maxBytes + 1, std::max<size_t>(got * 2, 4096)));
                if (got == r.text.size()) break;
            }
            ssize_t n = ::read(fd, r.text.data() + got, r.text.size() - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                r.status = ReadStatus::Unreadable;
                r.error = "cannot be read: " + Errno();
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        r.text.resize(got);
        if (r.status == ReadStatus::Ok && got > maxBytes) {
            r.status = ReadStatus::TooLarge;
            r.error = "is larger than " + std::to_string(maxBytes) + " bytes";
        }
        if (!r.ok()) r.text.clear();
    }
    ::close(fd);
    return r;
}

std::optional<std::string> ReadText(const std::string& path) {
    ReadResult r = ReadRegular(path);
    if (!r.ok()) return std::nullopt;
    return std::move(r.text);
}

std::string JoinLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t stop = end == std::string::npos ? text.size() : end;
        size_t len = stop - start;
        if (end != std::string::npos && len > 0 && text[stop - 1] == '\r') --len;
        out.append(text, start, len);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::optional<std::string> ReadJoinedLines(const std::string& path) {
    auto text = ReadText(path);
    if (!text) return std::nullopt;
    return JoinLines(*text);
}

bool WriteTextAtomic(const std::string& path, const std::string& text, std::string* error, bool* wrote) {
    if (wrote) *wrote = false;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Most saves repeat the last one: a file that holds these bytes already stays as it is.
    ReadResult now = ReadRegular(path, text.size());
    if (now.ok() && now.text == text) return true;

    // A fresh name that no one else uses, created exclusively: never an existing file or a link.
    std::string tmp = path + kTempMark + "XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot write " + path + ": " + Errno());
    ::fchmod(fd, 0644);
    if (!WriteAll(fd, text.data(), text.size())) {
        std::string why = "cannot write " + path + ": " + Errno();
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::fsync(fd) != 0) {
        std::string why = "cannot write " + path + ": " + Errno();
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::close(fd) != 0) {
        std::string why = "cannot write " + path + ": " + Errno();
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = "cannot replace " + path + ": " + Errno();
        ::unlink(tmp.c_str());
        return fail(why);
    }
    SyncFolder(ParentOf(path));
    Persist();
    if (wrote) *wrote = true;
    return true;
}

bool AppendLine(const std::string& path, const std::string& line, size_t rotateAtBytes, size_t keepFreeBytes,
                std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string data = line + "\n";
    if (keepFreeBytes > 0) {
        struct statvfs vs {};
        if (::statvfs(ParentOf(path).c_str(), &vs) == 0) {
            unsigned long long avail = static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize;
            if (avail < keepFreeBytes + data.size()) return fail(path + ": the disk is nearly full");
        }
    }
    struct stat st {};
    if (rotateAtBytes > 0 && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) + data.size() > rotateAtBytes) {
        fs::path p(path);
        std::string older = (p.parent_path() / (p.stem().string() + ".1" + p.extension().string())).string();
        if (::rename(path.c_str(), older.c_str()) != 0) return fail("cannot rotate " + path + ": " + Errno());
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return fail("cannot write " + path + ": " + Errno());
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(path + " is not a regular file");
    }
    off_t before = st.st_size;
    if (!WriteAll(fd, data.data(), data.size())) {
        std::string why = "cannot write " + path + ": " + Errno();
        if (::ftruncate(fd, before) != 0) {}  // drop the part of the line that made it
        ::close(fd);
        return fail(why);
    }
    ::close(fd);
    Persist();
    return true;
}

std::string SetAside(const std::string& path, const std::string& suffix, std::string* error) {
    std::string kept = path + suffix;
    auto numbered = [&](int i) { return kept + "." + std::to_string(i); };
    std::error_code ec;
    // Make room: the oldest copy goes, every other moves one number up.
    fs::remove(numbered(kBrokenCopiesKept - 1), ec);
    for (int i = kBrokenCopiesKept - 2; i >= 1; --i)
        if (fs::exists(fs::symlink_status(numbered(i), ec))) fs::rename(numbered(i), numbered(i + 1), ec);
    if (fs::exists(fs::symlink_status(kept, ec))) fs::rename(kept, numbered(1), ec);
    if (::rename(path.c_str(), kept.c_str()) != 0) {
        if (error) *error = Errno();
        return "";
    }
    SyncFolder(ParentOf(path));
    Persist();
    return kept;
}

}  // namespace pf::Files
