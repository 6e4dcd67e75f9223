// The outline of what the card page draws in the card window, as the window system's shape takes it.
// Without a compositing manager a window's transparent pixels show as black, so the window is cut to
// this outline instead.
#pragma once

#include <cstdint>
#include <vector>

namespace orlimo {

/// A rectangle of whole pixels in window coordinates.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;

  bool operator==(const PixelRect&) const = default;
};

/// A rectangle with rounded corners, in whole pixels.
struct RoundedBox {
  PixelRect box;
  std::int32_t radius = 0;

  bool operator==(const RoundedBox&) const = default;
};

/// Where the card page draws in a window of `w` x `h` logical pixels: the pill 6 px in from every side
/// with 9 px corners, or the card 8 px in from the top, 14 from the sides and 22 from the bottom with
/// 14 px corners (the page's transparent padding around each, and their corner radii). An empty box
/// when the window is smaller than the padding.
RoundedBox drawn_box(std::int32_t w, std::int32_t h, bool pill);

/// Where the popup page draws its frame in a window of `w` x `h` logical pixels: the whole window, with
/// 12 px corners.
RoundedBox popup_frame(std::int32_t w, std::int32_t h);

/// The pixels lying wholly inside `r`, as horizontal bands, top to bottom: one band per pixel row in
/// the corners' reach and one for the straight part between. Partly covered pixels are left out: in a
/// window without a compositor their blend with the transparent outside would show dark.
std::vector<PixelRect> rounded_pixels(const RoundedBox& r);

}  // namespace orlimo
