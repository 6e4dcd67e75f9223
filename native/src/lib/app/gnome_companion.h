// Orlimo's side of its GNOME Shell companion (gnome-shell/): on a GNOME Wayland session, no client can
// see what is selected in Wayland apps, but the shell can, and the companion inside it reports each
// selection to Orlimo's own bus name. This serves those reports and follows the companion's state.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "lib/rules/companion.h"

namespace orlimo {

struct CompanionLink {
  // Sends `selection` to the card window; called on the main thread.
  std::function<void(const SelectionPayload&)> send_selection;
  // Sends `dismiss` to the card window; called on the main thread.
  std::function<void()> send_dismiss;
  std::function<CardState()> card_state;
};

/// Main thread, once the application owns its bus name on `bus`: serves the companion's object there and
/// follows the shell. Reports are taken only from the owner of org.gnome.Shell.
void start_gnome_companion(GDBusConnection* bus, CompanionLink link);

/// True while the companion reports selections. It claims only drags that end over Wayland windows; those
/// over X windows are the X watcher's, so each selection gives one pill. Any thread.
bool gnome_companion_live();

/// Main thread: the forced read through the companion (its last text, at the pointer the shell reports).
/// False when the companion is not live, and the X road should read instead.
bool gnome_companion_forced_read();

/// Main thread: the companion's state in this session, asked of the shell (a few short bus calls).
CompanionState gnome_companion_state();

/// Main thread: asks the shell to enable the companion's build for this shell (the user accepted
/// Orlimo's offer); false when the shell refused or does not know it.
bool enable_gnome_companion();

}  // namespace orlimo
