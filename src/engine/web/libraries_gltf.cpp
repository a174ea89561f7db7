// The browser build links no shared libraries: tinygltf's implementation is compiled here (on
// the desktop Debian's libtinygltf holds it). Images go through the game's own stb build.
#ifdef __EMSCRIPTEN__
#include <stb_image.h>
#include <stb_image_write.h>
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>
#endif
