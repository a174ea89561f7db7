/*
 * Holds the GL function pointers and fills them through SDL, and starts the EGL driver on a
 * surfaceless display before a window needs it. The PF_GL_FUNCS list is expanded once to define
 * the pointers and once to load them, so a name added there gets both. LoadGL has to run with a
 * context current before ClearGlErrors or other GL calls.
 */
#include "engine/render/gl_api.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <cstdint>

namespace pf {

#define PF_GL_DEFINE(type, name) type name = nullptr;
PF_GL_FUNCS(PF_GL_DEFINE)
#undef PF_GL_DEFINE

PFNGLPROGRAMBINARYPROC glProgramBinary = nullptr;
PFNGLGETPROGRAMBINARYPROC glGetProgramBinary = nullptr;
PFNGLPROGRAMPARAMETERIPROC glProgramParameteri = nullptr;
PFNGLRELEASESHADERCOMPILERPROC glReleaseShaderCompiler = nullptr;

std::string LoadGL() {
    // Looked up outside the list, so a driver without these four is not reported as missing.
    glProgramBinary = reinterpret_cast<PFNGLPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glProgramBinary"));
    glGetProgramBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glGetProgramBinary"));
    glProgramParameteri = reinterpret_cast<PFNGLPROGRAMPARAMETERIPROC>(SDL_GL_GetProcAddress("glProgramParameteri"));
    glReleaseShaderCompiler =
        reinterpret_cast<PFNGLRELEASESHADERCOMPILERPROC>(SDL_GL_GetProcAddress("glReleaseShaderCompiler"));
    std::string missing;
#define PF_GL_LOAD(type, name)                                                    \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                  \
    if (!name) missing += std::string(missing.empty() ? "" : ", ") + #name;
    PF_GL_FUNCS(PF_GL_LOAD)
#undef PF_GL_LOAD
    return missing;
}

void ClearGlErrors() {
    // Each call takes one error away; the bound of 16 ends the loop when a context keeps reporting
    // one.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

DriverWarmUp WarmGlDriver() {
    DriverWarmUp w;
#ifndef __EMSCRIPTEN__
    w.egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!w.egl) return w;
    using GetProc = void* (*)(const char*);
    using GetPlatformDisplay = void* (*)(unsigned, void*, const intptr_t*);
    using Initialize = unsigned (*)(void*, int*, int*);
    auto getProc = reinterpret_cast<GetProc>(dlsym(w.egl, "eglGetProcAddress"));
    auto getDisplay = getProc ? reinterpret_cast<GetPlatformDisplay>(getProc("eglGetPlatformDisplay")) : nullptr;
    auto init = reinterpret_cast<Initialize>(dlsym(w.egl, "eglInitialize"));
    w.terminate = reinterpret_cast<void (*)(void*)>(dlsym(w.egl, "eglTerminate"));
    const unsigned kSurfaceless = 0x31DD;  // EGL_PLATFORM_SURFACELESS_MESA
    // eglTerminate is required before anything is initialised, so a display that starts can also
    // be ended.
    if (getDisplay && init && w.terminate) {
        void* d = getDisplay(kSurfaceless, nullptr, nullptr);
        int major = 0, minor = 0;
        if (d && init(d, &major, &minor)) w.display = d;
    }
#endif
    return w;
}
void LetGo(DriverWarmUp& w) {
#ifndef __EMSCRIPTEN__
    // The display goes first, since terminate points into the library that dlclose may unload.
    if (w.display) w.terminate(w.display);
    if (w.egl) dlclose(w.egl);
#endif
    // Emptied handles make a repeated call do nothing, which matters as Present calls this every
    // frame.
    w = {};
}

}  // namespace pf
