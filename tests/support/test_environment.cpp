// Every test runs without a display or a sound device unless the shell says otherwise: windows
// and screenshots go through SDL's offscreen GL driver, sound through OpenAL's silent device, so
// that ctest alone passes in a fresh build folder. Set before any test starts (and inherited by
// the program the program tests start).
#include <cstdlib>

namespace {
struct HeadlessDevices {
    HeadlessDevices() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/0);
        ::setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
    }
} g_headlessDevices;
}  // namespace
