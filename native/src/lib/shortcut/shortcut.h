// The global shortcut Alt+Shift+E: a key grab on the root window of GDK's X display.
#pragma once

#include <functional>

namespace orlimo {

// Grabs Alt+Shift+E (also with CapsLock and NumLock on) and calls `on_press` on the main thread for each
// new press; releases, and the repeated presses of a held key, call nothing. Call on the main thread once
// GDK's display is open. False when the display is not X11 or another client holds any variant of the
// key (then none stays grabbed); the caller
// ignores that and the program runs without the shortcut.
bool register_shortcut(std::function<void()> on_press);

}  // namespace orlimo
