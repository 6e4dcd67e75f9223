// The card window: where it is placed next to a selection, and its shown state, which it alone keeps
// and which the selection watcher reads as one snapshot instead of asking GTK.
#pragma once

#include "lib/rules/placement.h"

namespace orlimo {

/// Sizes the card window to `w` x `h` logical pixels next to `anchor` and shows it without taking the
/// keyboard (main thread).
void place_card(double w, double h, const Anchor& anchor, bool pill);

/// Like place_card, but only while the card is shown; a hidden card stays hidden (main thread).
void resize_card(double w, double h, const Anchor& anchor, bool pill);

/// Hides the card window and marks it not shown, handing the keyboard back if it had it (main thread).
void hide_card();

/// `on`: the card window takes the keyboard (its zone search field was pressed); off: hands it back to the
/// window that had it. The card never has the keyboard otherwise (main thread).
void card_keyboard(bool on);

/// The card's shown state, read under its lock. Safe from any thread.
CardState card_state();

/// Starts keeping the card window's scale factor in the shown state (main thread; idempotent).
void track_card_scale();

}  // namespace orlimo
