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

/// How long a probe may take. sway answers within a frame or two. KWin 5.27 is slower: each new Wayland
/// connection costs it time that grows with the client's executable (about 110 ms for this program's
/// 8.5 MB build, against 5 ms for a small one, on a loaded two-core machine), and the pointer enters the
/// surface some 35 ms after it maps.
constexpr std::chrono::milliseconds kPointerProbeTimeout{400};

/// The pointer in the compositor's layout (the coordinates Xwayland's root window uses at scale 1); none
/// when there is no Wayland display, no layer-shell, or the compositor says nothing within `timeout`.
std::optional<LayoutPoint> wayland_pointer_position(std::chrono::milliseconds timeout = kPointerProbeTimeout);

}  // namespace orlimo
