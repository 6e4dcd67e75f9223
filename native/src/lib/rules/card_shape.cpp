#include "lib/rules/card_shape.h"

#include <algorithm>
#include <cmath>

namespace orlimo {

namespace {

// The card page's padding around the pill and the card, and their corner radii.
constexpr std::int32_t kPillInset = 6;
constexpr std::int32_t kPillRadius = 9;
constexpr std::int32_t kCardTop = 8;
constexpr std::int32_t kCardSide = 14;
constexpr std::int32_t kCardBottom = 22;
constexpr std::int32_t kCardRadius = 14;
// The popup page's frame fills its window, with this corner radius.
constexpr std::int32_t kPopupRadius = 12;

// How many pixels of a row `j` pixels below the top of a corner of radius `r` lie outside the rounded
// edge: the pixel's far corner (its top-left, in the top-left corner) must lie within the circle.
std::int32_t corner_cut(std::int32_t r, std::int32_t j) {
  const double dy = r - j;
  const double dx = std::sqrt(std::max(0.0, double(r) * r - dy * dy));
  // A tiny tolerance keeps exact integer points (a cut of 0 in the middle row) from rounding up.
  return static_cast<std::int32_t>(std::ceil(r - dx - 1e-9));
}

}  // namespace

RoundedBox drawn_box(std::int32_t w, std::int32_t h, bool pill) {
  const PixelRect box = pill ? PixelRect{kPillInset, kPillInset, w - 2 * kPillInset, h - 2 * kPillInset}
                             : PixelRect{kCardSide, kCardTop, w - 2 * kCardSide, h - kCardTop - kCardBottom};
  if (box.w <= 0 || box.h <= 0) return {};
  return {box, pill ? kPillRadius : kCardRadius};
}

RoundedBox popup_frame(std::int32_t w, std::int32_t h) {
  if (w <= 0 || h <= 0) return {};
  return {{0, 0, w, h}, kPopupRadius};
}

std::vector<PixelRect> rounded_pixels(const RoundedBox& rounded) {
  const PixelRect& b = rounded.box;
  std::vector<PixelRect> bands;
  if (b.w <= 0 || b.h <= 0) return bands;
  // As in CSS, a radius larger than half a side is cut down to it.
  const std::int32_t r = std::clamp(rounded.radius, 0, std::min(b.w, b.h) / 2);
  auto row = [&](std::int32_t y, std::int32_t cut) {
    if (b.w - 2 * cut > 0) bands.push_back({b.x + cut, y, b.w - 2 * cut, 1});
  };
  for (std::int32_t j = 0; j < r; ++j) row(b.y + j, corner_cut(r, j));
  if (b.h - 2 * r > 0) bands.push_back({b.x, b.y + r, b.w, b.h - 2 * r});
  for (std::int32_t j = r - 1; j >= 0; --j) row(b.y + b.h - 1 - j, corner_cut(r, j));
  return bands;
}

}  // namespace orlimo
