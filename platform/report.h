// The game's own report window, for when the system's message box cannot be shown.
#pragma once

#include <string_view>

namespace kv::platform {

// Shows text in a small window with an OK button, and waits until the player dismisses it: Enter,
// Escape, a click on OK, or the close box. Answers false, at once, where it could not be shown
// (no display, no font to draw the text with, or a window that cannot be drawn in).
bool ShowReportWindow(const char* title, std::string_view text);

}  // namespace kv::platform
