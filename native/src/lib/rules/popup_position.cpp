#include "popup_position.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlimo {

std::int32_t round_to_i32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

PopupPoint popup_position(const TrayRect& icon, std::optional<double> width, std::optional<double> height,
                          std::optional<double> midline) {
  const double half_w = width ? *width / 2 : 190;
  const double h = height ? *height : 600;
  const double m = midline ? *midline : 1000;
  const double x = std::max(icon.x + icon.width * 0.5 - half_w, 8.0);
  const double y = icon.y < m ? icon.y + icon.height + 6 : icon.y - h - 6;
  return {round_to_i32(x), round_to_i32(y)};
}

}  // namespace orlimo
