// Where the pointer is on a Wayland desktop, which X cannot tell while the pointer is over a Wayland
// window. A compositor with layer-shell (sway, KWin) tells a surface where the pointer is when the
// surface maps under it: a transparent surface over the whole output, mapped for a moment, learns it.
#pragma once

#include <chrono>
#include <optional>

namespace orlimo {

struct LayoutPoint {
  double x;
  double y;
};

/// The pointer in the compositor's layout (the coordinates Xwayland's root window uses at scale 1); none
/// when there is no Wayland display, no layer-shell, or the compositor says nothing within `timeout`.
std::optional<LayoutPoint> wayland_pointer_position(std::chrono::milliseconds timeout = std::chrono::milliseconds(150));

}  // namespace orlimo
