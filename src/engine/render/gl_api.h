// The GL entry points the GLES 3 backend uses, loaded through SDL once a context is current (the
// same names serve a GLES 3.0 and a GL 3.3 core context), and the start of the GL driver.
#pragma once
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <string>

namespace pf {

#define PF_GL_FUNCS(X)                                                                            \
    X(PFNGLGETSTRINGPROC, glGetString) X(PFNGLGETINTEGERVPROC, glGetIntegerv)                      \
    X(PFNGLVIEWPORTPROC, glViewport) X(PFNGLCLEARCOLORPROC, glClearColor) X(PFNGLCLEARPROC, glClear) \
    X(PFNGLENABLEPROC, glEnable) X(PFNGLDISABLEPROC, glDisable) X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
    X(PFNGLDEPTHMASKPROC, glDepthMask) X(PFNGLCOLORMASKPROC, glColorMask) X(PFNGLDEPTHFUNCPROC, glDepthFunc) X(PFNGLCULLFACEPROC, glCullFace) \
    X(PFNGLFRONTFACEPROC, glFrontFace) X(PFNGLSCISSORPROC, glScissor) X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset) \
    X(PFNGLCREATESHADERPROC, glCreateShader) X(PFNGLSHADERSOURCEPROC, glShaderSource)              \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) X(PFNGLGETSHADERIVPROC, glGetShaderiv)              \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, glCreateProgram)    \
    X(PFNGLATTACHSHADERPROC, glAttachShader) X(PFNGLLINKPROGRAMPROC, glLinkProgram)                \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)    \
    X(PFNGLDELETESHADERPROC, glDeleteShader) X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)            \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)      \
    X(PFNGLUNIFORM1IPROC, glUniform1i) X(PFNGLUNIFORM1FPROC, glUniform1f) X(PFNGLUNIFORM3FPROC, glUniform3f) \
    X(PFNGLUNIFORM4FPROC, glUniform4f) X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)             \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv) X(PFNGLGENBUFFERSPROC, glGenBuffers)          \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) X(PFNGLBINDBUFFERPROC, glBindBuffer)                \
    X(PFNGLBUFFERDATAPROC, glBufferData) X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)            \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) X(PFNGLGENTEXTURESPROC, glGenTextures)  \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures) X(PFNGLBINDTEXTUREPROC, glBindTexture)            \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D) X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) X(PFNGLPIXELSTOREIPROC, glPixelStorei)              \
    X(PFNGLREADPIXELSPROC, glReadPixels) X(PFNGLDRAWELEMENTSPROC, glDrawElements) X(PFNGLDRAWARRAYSPROC, glDrawArrays)                  \
    X(PFNGLGETERRORPROC, glGetError) X(PFNGLFINISHPROC, glFinish)                                  \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData) X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                    \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage) \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)

#define PF_GL_DECLARE(type, name) extern type name;
PF_GL_FUNCS(PF_GL_DECLARE)
#undef PF_GL_DECLARE

// Program binaries (GL ES 3.0, or GL 4.1): used for the program cache when the driver has them;
// null where it has not.
extern PFNGLPROGRAMBINARYPROC glProgramBinary;
extern PFNGLGETPROGRAMBINARYPROC glGetProgramBinary;
extern PFNGLPROGRAMPARAMETERIPROC glProgramParameteri;
// Lets the driver drop its shader compiler once the programs are linked; null where it has none.
extern PFNGLRELEASESHADERCOMPILERPROC glReleaseShaderCompiler;

// Loads every entry point of the current context; returns the names of those missing, or "".
std::string LoadGL();
// A query the driver does not know leaves an error behind; a lost context may keep one.
void ClearGlErrors();

// Starts the GL driver (loading it and its shader compiler is most of a window's start) on a
// display of its own, without a window, while SDL starts its video (hundreds of round trips on
// X11); the window's display waits for it and then finds the driver loaded. Where there is no such display (no EGL, or not
// Mesa's) nothing happens. What it returns is let go of once SDL's context holds the driver.
struct DriverWarmUp {
    void* egl = nullptr;
    void* display = nullptr;
    void (*terminate)(void*) = nullptr;
};
DriverWarmUp WarmGlDriver();
void LetGo(DriverWarmUp& w);

}  // namespace pf
