// Plain geometry shared by every placement rule: one rectangle type, one point type and the one way a
// fractional coordinate becomes a window-system integer.
#pragma once

#include <cstdint>

namespace orlimo {

struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  bool operator==(const Rect&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

/// A point as the window system takes it.
struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const PixelPoint&) const = default;
};

/// Rounds half away from zero and clamps to a signed 32-bit integer; a value that is not a number is 0.
std::int32_t round_to_i32(double v);

/// Whether a point lies inside a rectangle, left and top edges included.
bool rect_contains(const Rect& r, double x, double y);

}  // namespace orlimo
