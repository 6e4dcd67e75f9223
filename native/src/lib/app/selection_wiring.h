// The global shortcut and the selection watcher, joined to the card window and its events.
#pragma once

#include <gio/gio.h>

namespace orlimo {

/// Registers Alt+Shift+E (main thread); false when it could not be grabbed, which start-up ignores.
bool install_shortcut();

/// The selection watcher thread's body: runs the X11 watcher for the life of the process.
void watch_selection();

/// Main thread, once the application owns its bus name: takes the selections GNOME Shell's companion
/// reports (Wayland apps on GNOME), and from then on leaves the automatic pill to it while it reports.
void link_gnome_companion(GDBusConnection* bus);

}  // namespace orlimo
