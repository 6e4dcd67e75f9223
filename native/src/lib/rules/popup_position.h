// Where the popup opens next to the tray icon.
#pragma once

#include <optional>

#include "lib/rules/geometry.h"

namespace orlimo {

// Stand-ins when the popup's size or its monitor cannot be read: the popup's usual size and a midline
// that puts an icon on a common screen's top bar above it.
inline constexpr double kPopupFallbackWidth = 380;
inline constexpr double kPopupFallbackHeight = 600;
inline constexpr double kPopupFallbackMidline = 1000;
// The gap between the icon and the popup, and the least distance to the screen's left edge.
inline constexpr double kPopupIconGap = 6;
inline constexpr double kPopupLeftMargin = 8;

/// The popup's top-left corner in physical pixels for a tray icon rectangle. `width`/`height` are the
/// popup's outer size (none when it could not be read); `midline` is the holding monitor's horizontal
/// midline (none when no monitor was found). The popup opens below an icon in the monitor's upper half
/// and above one in its lower half, off the icon by the gap, and never nearer the left edge than the
/// margin. `right_edge`, the monitor's right edge when known, keeps it the same margin inside that edge
/// too: centred under an icon in a top-right tray, the most common place, it would hang off the screen.
PixelPoint popup_position(const Rect& icon, std::optional<double> width, std::optional<double> height,
                          std::optional<double> midline, std::optional<double> right_edge = std::nullopt);

/// A point in physical pixels as logical pixels at an integer scale factor, rounded like every
/// coordinate (a scale below 1 counts as 1).
PixelPoint to_logical(PixelPoint p, int scale);

}  // namespace orlimo
