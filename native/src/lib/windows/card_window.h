// The card commands that place the card window next to a selection, and the card window's geometry
// record that the selection watcher reads instead of asking GTK.
#pragma once

#include <vector>

#include "commands.h"
#include "placement.h"

namespace orlimo {

/// `place_card`, `resize_card` and `ax_granted`.
std::vector<Command> placement_commands();

/// The card window's last placed geometry and scale factor. Safe from any thread.
CardGeometry card_geometry();

/// Forgets the card window's rectangle once it is hidden (main thread).
void forget_card_geometry();

/// Starts keeping the card window's scale factor in the geometry record (main thread; idempotent).
void track_card_scale();

}  // namespace orlimo
