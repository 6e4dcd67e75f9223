// Where the popup opens next to the tray icon.
#pragma once

#include <cstdint>
#include <optional>

namespace orlimo {

struct TrayRect {
  double x, y, width, height;
};

struct PopupPoint {
  std::int32_t x, y;
};

/// The popup's top-left corner in physical pixels for a tray icon rectangle. `width`/`height` are the
/// popup's outer size (none when it could not be read: half-width 190 and height 600 stand in);
/// `midline` is the holding monitor's horizontal midline (none when no monitor was found: 1000).
/// The popup opens below an icon in the monitor's upper half and above one in its lower half,
/// 6 pixels off the icon, and never nearer than 8 pixels to the screen's left edge.
PopupPoint popup_position(const TrayRect& icon, std::optional<double> width, std::optional<double> height,
                          std::optional<double> midline);

/// Rounds half away from zero and clamps to a signed 32-bit integer; a value that is not a number is 0.
std::int32_t round_to_i32(double v);

}  // namespace orlimo
