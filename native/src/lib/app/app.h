// The process: environment step, single instance, the start-up routine, the selection watcher's
// once-only start, quit.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace orlimo {

// Start-up steps whose work lives in other modules. Each module defines its function (in namespace
// orlimo, with exactly this signature) and the start-up routine calls it in its place. They are
// declared weak: until a module defines its function the address is null and the step is skipped, so
// no step pretends to work before its module exists.

/// Step 5: the tray icon and its menu; an error text ends start-up with that error.
[[gnu::weak]] std::optional<std::string> create_tray(GtkApplication* app);
/// Step 6: starts the thread that syncs the settings at once and then every 1800 s.
[[gnu::weak]] void start_periodic_sync();
/// Step 7: registers Alt+Shift+E (main thread); a failure is ignored.
[[gnu::weak]] void install_shortcut();
/// Step 9's thread body: runs the X11 selection watcher for the life of the process. Called only by
/// start_selection_watcher, on its own thread.
[[gnu::weak]] void watch_selection();

/// The GDK backend to force before GTK starts: "x11" on a Wayland session whose user set none.
std::optional<std::string> forced_gdk_backend(const char* wayland_display, const char* gdk_backend);

/// The entry point; returns the process's exit status.
int run(int argc, char** argv);

/// The environment variables this process set for itself at start (not the user's); programs it
/// launches (the browser of open_url) get them removed.
std::vector<std::string>& own_environment();

/// Starts the selection watcher on a thread of its own the first time it is called; later calls (the
/// start-up routine, `ax_granted`) return at once. Safe from any thread.
void start_selection_watcher();

}  // namespace orlimo
