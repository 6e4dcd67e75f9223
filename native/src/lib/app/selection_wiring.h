// The global shortcut and the selection watcher, joined to the card window and its events.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace orlimo {

/// Registers Alt+Shift+E (main thread); false when it could not be grabbed, which start-up ignores.
bool install_shortcut();

/// What Alt+Shift+E does (a forced read on a thread of its own, the card at once), for every other way of
/// asking: `orlimo --show-card` over the session bus, a desktop's shortcut portal.
void show_card_now();

/// Adds the show-card action to the application, so the bus can ask for it (main thread).
void install_show_card_action(GtkApplication* app);

/// The selection watcher thread's body: runs the X11 watcher for the life of the process, and starts the
/// Wayland one on a thread of its own.
void watch_selection();

/// Main thread, once the application owns its bus name: takes the selections GNOME Shell's companion
/// reports (Wayland apps on GNOME), and from then on leaves the automatic pill to it while it reports.
void link_gnome_companion(GDBusConnection* bus);

}  // namespace orlimo
