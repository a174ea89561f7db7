// The GLES 3 backend's two shader programs (lit meshes; sprites: UI, particles, shadows), linked
// from the shaders below or loaded from the program cache in the data folder
// (gl_program_cache.h), and the cache written back after the first frame.
#pragma once
#include <string>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/gl_program_cache.h"

namespace pf {

class GlPrograms {
public:
    // Where the cache lives ("" keeps none).
    void SetCacheFile(const std::string& path) { cachePath_ = path; }
    // Both programs for the current context, whose shaders take `header` as their first line
    // (#version); an error text or "". After a lost context it builds again from what it linked.
    std::string Build(const std::string& header);
    GLuint mesh = 0, sprite = 0;
    // How the programs came at the start: "from the cache", "compiled (why)".
    const std::string& state() const { return cacheState_; }
    // After the first frame is shown (never before it): the programs compiled this run, for the
    // next start. Every program must have a binary, or nothing is written.
    void WriteCache();

private:
    GLuint Compile(GLenum kind, const char* body, std::string& err);
    GLuint Link(const char* vs, const char* fs, std::string& err);
    void ReadCache();
    GLuint Program(size_t slot, const char* vs, const char* fs, std::string& err);

    // The program cache: where it lives, what it must have been written for, what it held (read
    // once per backend; after a lost context, what this run linked), what this run linked, and
    // whether that differs from the file (written once, after the first frame).
    std::string cachePath_, cacheKey_, cacheState_;
    std::vector<GlProgramCache::Program> cached_, programs_;
    bool cacheRead_ = false, binaries_ = false, cacheDirty_ = false;
    std::string header_;
};

}  // namespace pf
