#include "lib/rules/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlimo {

namespace {

// Used when no monitor at all can be had: a common laptop screen.
constexpr Rect kFallbackWorkArea{0, 0, 1440, 900};

// Distances between the window's edge and the visible pill or card; together with the transparent
// padding the card page puts around its content they give the visible gaps to the anchor.
constexpr double kPillOverlapX = 4;  // pill window overlaps the anchor's right end
constexpr double kPillAboveGap = 4;  // pill above: window bottom reaches 4 px below the anchor top
constexpr double kPillBelowGap = 2;  // pill below: window top 2 px above the anchor bottom
constexpr double kCardPadLeft = 14;  // card page's left padding: visible card lines up with the anchor
constexpr double kCardBelowGap = 2;
constexpr double kCardAboveRoom = 2;  // room needed above the anchor for the card to flip up
constexpr double kCardAboveGap = 6;

// std::fmax/fmin return the other operand when one is not a number, which is the rule the clamping
// needs: a NaN bound or origin never poisons the result.
double clamp_into(double v, double lo, double hi) { return std::fmin(std::fmax(v, lo), hi); }

bool usable_scale(double s) { return std::isfinite(s) && s > 0; }

}  // namespace

void to_json(nlohmann::json& j, const Anchor& a) {
  j = nlohmann::json{{"x", a.x}, {"y", a.y}, {"w", a.w}, {"h", a.h}, {"physical", a.physical}};
}

void from_json(const nlohmann::json& j, Anchor& a) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "anchor must be an object", &j);
  for (const char* key : {"x", "y", "w", "h"}) {
    if (!j.at(key).is_number())
      throw nlohmann::json::type_error::create(302, std::string("anchor.") + key + " must be a number", &j);
  }
  a.x = j.at("x").get<double>();
  a.y = j.at("y").get<double>();
  a.w = j.at("w").get<double>();
  a.h = j.at("h").get<double>();
  a.physical = false;
  if (auto it = j.find("physical"); it != j.end()) {
    if (!it->is_boolean()) throw nlohmann::json::type_error::create(302, "anchor.physical must be a boolean", &j);
    a.physical = it->get<bool>();
  }
}

nlohmann::ordered_json anchor_json(const Anchor& a) {
  nlohmann::ordered_json j;
  j["x"] = a.x;
  j["y"] = a.y;
  j["w"] = a.w;
  j["h"] = a.h;
  j["physical"] = a.physical;
  return j;
}

bool pointer_in_card(const CardState& card, double x, double y) {
  return card.visible && card.outer && rect_contains(*card.outer, x, y);
}

WorkArea choose_work_area(const std::vector<Monitor>& monitors, std::optional<std::size_t> primary,
                          const Anchor& anchor) {
  const Monitor* chosen = nullptr;
  for (const Monitor& m : monitors) {
    const double px = anchor.physical ? anchor.x : anchor.x * m.scale;
    const double py = anchor.physical ? anchor.y : anchor.y * m.scale;
    if (rect_contains(m.geometry, px, py)) {
      chosen = &m;
      break;
    }
  }
  if (!chosen && primary && *primary < monitors.size()) chosen = &monitors[*primary];
  if (!chosen && !monitors.empty()) chosen = &monitors.front();
  if (!chosen) return {kFallbackWorkArea, 1};

  const double s = chosen->scale;
  const Rect& wa = chosen->workarea;
  return {{wa.x / s, wa.y / s, wa.w / s, wa.h / s}, s};
}

Point card_position(const std::vector<Monitor>& monitors, std::optional<std::size_t> primary, double w, double h,
                    const Anchor& anchor, bool pill) {
  const WorkArea chosen = choose_work_area(monitors, primary, anchor);
  const Rect& wa = chosen.area;
  const double s = anchor.physical ? chosen.scale : 1;
  const double ax = anchor.x / s, ay = anchor.y / s, aw = anchor.w / s, ah = anchor.h / s;

  double x0 = 0, y0 = 0;
  if (pill) {
    x0 = ax + aw - kPillOverlapX;
    const double above = ay - h + kPillAboveGap;
    y0 = above >= wa.y ? above : ay + ah - kPillBelowGap;
  } else {
    x0 = ax - kCardPadLeft;
    const double below = ay + ah + kCardBelowGap;
    const bool past_bottom = below + h > wa.y + wa.h;
    const bool room_above = ay - h - kCardAboveRoom >= wa.y;
    // Below is kept even when it reaches past the bottom: a card cut off at the bottom is better than
    // one that covers the selection.
    y0 = past_bottom && room_above ? ay - h + kCardAboveGap : below;
  }
  // The minimum goes last, so a window larger than the work area sticks to its right or bottom edge.
  return {clamp_into(x0, wa.x, wa.x + wa.w - w), clamp_into(y0, wa.y, wa.y + wa.h - h)};
}

Anchor selection_anchor(double px, double py, double scale) {
  const double s = usable_scale(scale) ? scale : 1;
  return {px / s, py / s - kAnchorHeight, kAnchorWidth, kAnchorHeight, false};
}

std::int32_t window_extent(double v) { return std::max<std::int32_t>(round_to_i32(v), 1); }

}  // namespace orlimo
