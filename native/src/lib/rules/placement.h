// Where the card window goes, and the anchor box a selection carries to it.
// Pure arithmetic over plain values: no GTK, WebKit or X include here, so every rule is table-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/rules/geometry.h"

namespace orlimo {

// The rectangle next to which the card is placed; carried unchanged from the `selection` event to
// `place_card` and `resize_card`.
struct Anchor {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool physical = false;  // true: device pixels; false: logical pixels

  bool operator==(const Anchor&) const = default;
};

// Strict on the four numbers; `physical` may be absent (then false) but must be a boolean when present.
void to_json(nlohmann::json& j, const Anchor& a);
void from_json(const nlohmann::json& j, Anchor& a);
// Key order as written on the wire: x, y, w, h, physical.
nlohmann::ordered_json anchor_json(const Anchor& a);

// One monitor as the placement sees it: whole area and work area in physical pixels.
struct Monitor {
  Rect geometry;
  Rect workarea;
  double scale = 1;
};

// Work area, in logical pixels, of the monitor that holds the anchor point: the first monitor in list
// order that holds it, else the primary one, else the first; an empty list gives 1440 x 900 at (0, 0).
struct WorkArea {
  Rect area;     // logical pixels
  double scale;  // of the chosen monitor
};
WorkArea choose_work_area(const std::vector<Monitor>& monitors, std::optional<std::size_t> primary,
                          const Anchor& anchor);

// The card window's top-left corner, in logical pixels, for content of w x h logical pixels shown as the
// pill or as the full card next to `anchor`.
Point card_position(const std::vector<Monitor>& monitors, std::optional<std::size_t> primary, double w, double h,
                    const Anchor& anchor, bool pill);

// Height of the anchor box built from a pointer: one line of text whose end the pointer is on.
inline constexpr double kAnchorHeight = 18;
inline constexpr double kAnchorWidth = 1;

// The anchor box for a pointer at (px, py) physical pixels, given the card window's scale factor
// (a scale that is not a positive finite number counts as 1).
Anchor selection_anchor(double px, double py, double scale);

// The card window's shown state, as one snapshot: kept by the main thread (the only one that may ask
// GTK) on every place, resize and hide; read whole by the watcher and the forced reads.
struct CardState {
  bool visible = false;       // from a `place_card` until the next `hide_card`
  std::optional<Rect> outer;  // physical pixels; empty when there is no card window or it is unknown
  double scale = 1;           // the card window's scale factor; 1 when there is no window
};

// Whether a point (physical pixels) lies in the shown card window.
bool pointer_in_card(const CardState& card, double x, double y);

// A content size as the window system takes it: rounded like any coordinate, but at least 1.
std::int32_t window_extent(double v);

}  // namespace orlimo
