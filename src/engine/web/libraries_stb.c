/* The browser build links no shared libraries: the stb implementations the game uses are
   compiled here (on the desktop Debian's libstb holds them). Only the web build compiles C. */
#ifdef __EMSCRIPTEN__
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#include <stb_vorbis.h>
#endif
