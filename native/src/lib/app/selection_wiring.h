// The global shortcut and the selection watcher, joined to the card window and its events.
#pragma once

namespace orlimo {

/// Registers Alt+Shift+E (main thread); false when it could not be grabbed, which start-up ignores.
bool install_shortcut();

/// The selection watcher thread's body: runs the X11 watcher for the life of the process.
void watch_selection();

}  // namespace orlimo
