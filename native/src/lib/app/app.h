// The process: environment step, single instance, the start-up routine, the selection watcher's
// once-only start, quit.
#pragma once

#include <optional>
#include <string>

namespace orlimo {

/// The GDK backend to force before GTK starts: "x11" on a Wayland session whose user set none.
std::optional<std::string> forced_gdk_backend(const char* wayland_display, const char* gdk_backend);

/// Runs the desktop application; returns the process's exit status.
int run_application(int argc, char** argv);

/// Starts the selection watcher on a thread of its own the first time it is called; later calls (the
/// start-up routine, `ax_granted`) return at once. Safe from any thread.
void start_selection_watcher();

}  // namespace orlimo
