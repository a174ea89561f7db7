// What the game asks of the device beyond the screen: opening a web page and short vibrations.
#pragma once
#include <string>

namespace pf::Device {

// Opens a web page in the browser: an http:// or https:// address, or a page that ships with the
// game (a relative name like "pages/privacy.html", a file under the assets). Returns "" when the
// page was handed to the browser, else why not (a bad address, a missing page, no browser).
std::string OpenWebPage(const std::string& address);
// What OpenWebPage would hand to the browser, or "" with `why` set. No browser is touched.
std::string ResolveWebPage(const std::string& address, std::string& why);

// A short buzz where the device can (a phone's browser); nothing on the desktop. The player's
// screen-shake switch turns it off along with the shake.
void Vibrate(int milliseconds);
void SetVibrationEnabled(bool on);
bool VibrationEnabled();
// Vibrations asked for (and allowed) since the start: what tests can see on a desktop.
int VibrationsRequested();

}  // namespace pf::Device
