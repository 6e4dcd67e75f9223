// The Wayland primary-selection watcher: selections made in native Wayland applications, seen through the
// compositor's data-control protocol as they happen, on compositors that offer it (sway and the other
// wlroots ones, KWin). Beside the X watcher, which keeps the selections made in X applications.
#pragma once

#include <string>

#include "platform/linux/selection_watcher.h"

namespace orlimo {

// The thread's name, as /proc/<pid>/task/<tid>/comm shows it.
inline constexpr const char* kWaylandWatcherThreadName = "orlimo-wl-watch";

/// Runs the watcher on the calling thread, which it names, until the compositor connection fails; returns
/// at once when there is no Wayland display or it offers no data-control. Blocks in the wait for the
/// compositor's events while idle: no timer runs unless a selection has just changed. A selection counts
/// once it has stayed the same for the settle time (each change restarts it); it is sent as `selection`
/// with the pointer found through the layer shell (X's last known pointer where that fails), unless it is
/// the copy of a selection an X application has just made (the X watcher shows those: PRIMARY's owner
/// changes under XWayland are watched on an X connection of the thread's own) or it holds no text of 1 to
/// 300 characters.
void run_wayland_watcher(const SelectionSink& sink);

/// Tells the watcher that a forced read (the shortcut) has just shown the card for `text`: the same
/// selection settling now pops up no pill over that card.
void note_forced_read(const std::string& text);

/// Whether the watcher is running (connected and watching).
bool wayland_watcher_running();

/// Whether the compositor lets the program learn where the pointer is over Wayland windows.
bool wayland_pointer_known();

}  // namespace orlimo
