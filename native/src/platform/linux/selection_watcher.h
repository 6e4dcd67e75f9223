// The X11 primary-selection watcher and the forced read behind the global shortcut.
// Both talk to the rest of the program only through a SelectionSink, so this code knows nothing of
// GTK, the windows or the command bridge.
#pragma once

#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "lib/rules/placement.h"
#include "lib/rules/selection_text.h"

namespace orlimo {

// What the watcher needs of the program. Every member may be called from the watcher's thread or a
// forced-read thread, so each must be safe to call off the main thread.
struct SelectionSink {
  // Sends `selection` with this payload to the card window (by way of the main thread).
  std::function<void(const SelectionPayload&)> send_selection;
  // Sends `dismiss` with a null payload to the card window (by way of the main thread).
  std::function<void()> send_dismiss;
  // One snapshot of the card window's shown state, read under its lock.
  std::function<CardState()> card_state;
  // A window of the program's own toolkit connection (0 while unknown): selections its windows make
  // are the pages' own business (the welcome page has its own floater), not the watcher's.
  std::function<std::uint32_t()> own_window;
};

// The watcher thread's name, as /proc/<pid>/task/<tid>/comm shows it, and its window's WM_NAME.
inline constexpr const char* kWatcherThreadName = "orlimo-watcher";
// The name each forced-read thread takes for its short life.
inline constexpr const char* kForcedThreadName = "orlimo-forced";

// Runs the watcher on the calling thread until its X connection fails; returns at once when there is
// no display or the server lacks XFixes 5.0 or X Input 2.2. Blocks in the X event wait while idle.
// Its window carries the name kWatcherThreadName and the process id (_NET_WM_PID); a ClientMessage
// "ORLIMO_PING" sent to it, naming a window in its first item, is answered with a ClientMessage
// "ORLIMO_PING" to that window, carrying the watcher's window in its first item. Events are
// handled in the order they came, so the answer proves that everything sent before the ping has been
// handled; events that arrive while a selection is being read wait for their turn.
void run_selection_watcher(const SelectionSink& sink);

// One forced read on its own connection: reads PRIMARY at once and sends `selection` with `force` true,
// or nothing when there is no display or no text. Meant to run on a thread of its own, which it names.
void forced_selection(const SelectionSink& sink);

}  // namespace orlimo
