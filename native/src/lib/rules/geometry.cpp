/*
 * Rounds double coordinates to window-system integers and tests whether a point lies inside a
 * rectangle, for the placement rules.
 */
#include "lib/rules/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlimo {

std::int32_t round_to_i32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // Clamping before the cast keeps the conversion defined, so 1e12 gives 2147483647, while 2.5
  // gives 3 and -2.5 gives -3.
  return static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

bool rect_contains(const Rect& r, double x, double y) { return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h; }

}  // namespace orlimo
