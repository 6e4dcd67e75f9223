/*
 * Computes the popup's top-left corner beside the tray icon, and converts physical points to
 * logical ones.
 */
#include "lib/rules/popup_position.h"

#include <algorithm>

namespace orlimo {

PixelPoint popup_position(const Rect& icon, std::optional<double> width, std::optional<double> height,
                          std::optional<double> midline, std::optional<double> right_edge) {
  const double half_w = width.value_or(kPopupFallbackWidth) / 2;
  const double h = height.value_or(kPopupFallbackHeight);
  const double m = midline.value_or(kPopupFallbackMidline);
  double x = icon.x + icon.w * 0.5 - half_w;
  // For example, take an icon at x 1900, 24 wide, a popup 380 wide and a right edge at 1920.
  // Centring gives 1722 and the edge limit gives 1532, so x is 1532.
  if (right_edge) x = std::min(x, *right_edge - 2 * half_w - kPopupLeftMargin);
  // The left margin wins on a monitor narrower than the popup.
  x = std::max(x, kPopupLeftMargin);
  const double y = icon.y < m ? icon.y + icon.h + kPopupIconGap : icon.y - h - kPopupIconGap;
  return {round_to_i32(x), round_to_i32(y)};
}

PixelPoint to_logical(PixelPoint p, int scale) {
  // At scale 2, the point (1533, 31) becomes (767, 16), because halves round away from zero.
  const double s = scale < 1 ? 1 : scale;
  return {round_to_i32(p.x / s), round_to_i32(p.y / s)};
}

}  // namespace orlimo
