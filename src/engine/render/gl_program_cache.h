// The file that keeps linked GL programs between runs (glGetProgramBinary / glProgramBinary), so
// that a start loads the shaders instead of compiling them. Only the file format lives here; the
// backend asks the driver. A file is used only when it is whole (its checksum matches) and was
// written for this driver and these shader sources (its key matches); the driver still checks
// each binary, and a program it refuses is compiled again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pf::GlProgramCache {

inline constexpr const char* kFileName = "gl-programs.bin";
inline constexpr size_t kMaxFileBytes = size_t(4) << 20;

struct Program {
    uint32_t format = 0;
    std::string binary;
};

struct Contents {
    std::string key;
    std::vector<Program> programs;
};

// What the driver and the shader sources are: the GL strings and a hash of every source text.
std::string Key(const std::string& vendor, const std::string& renderer, const std::string& version,
                const std::vector<const char*>& sources);

std::string Encode(const Contents& c);
// The file's contents, or false with the reason in *why ("cut short", "checksum mismatch", ...).
bool Decode(const std::string& bytes, Contents& out, std::string* why);

}  // namespace pf::GlProgramCache
