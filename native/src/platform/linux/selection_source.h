// Where a selection came from, for the card page's filters: the application that owns PRIMARY (its
// window's WM_CLASS and matching desktop entry) and whether Alt was held.
#pragma once

#include <cstdint>

#include "lib/rules/selection_text.h"
#include "platform/linux/selection_connection.h"

namespace orlimo {

/// The application of the window that owns PRIMARY: the owner's WM_CLASS, or its nearest ancestor's
/// (a terminal owns the selection with an inner window); else the active window's, since browsers own
/// it with a hidden window of their own that carries no class. Empty when none is known.
SelectionApp selection_app(SelectionConnection& c);

/// Whether Alt (Mod1) is down in a pointer query's modifier mask.
constexpr bool alt_held(std::uint16_t modifiers) { return (modifiers & (1u << 3)) != 0; }

}  // namespace orlimo
