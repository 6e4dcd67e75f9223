/*
 * Tests where the card window lands beside a selection anchor across monitors, work areas and
 * scale factors, how a pointer position becomes an anchor, the anchor's JSON form, and how a size
 * becomes whole pixels. Each card_position case gives monitors, an optional primary index, the
 * card's size, the anchor and the pill flag, and expects a top-left point.
 */
#include "lib/rules/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orlimo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One 1920 x 1080 monitor with a 40-pixel panel at the bottom.
const std::vector<Monitor> kOne{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1}};
// The same desktop on a scale-2 monitor: physical numbers doubled.
const std::vector<Monitor> kHiDpi{{{0, 0, 3840, 2160}, {0, 0, 3840, 2080}, 2}};
// Two side by side; the right one is primary.
const std::vector<Monitor> kTwo{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1},
                                {{1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}, 1}};
// A scale-1 monitor beside a scale-2 one: the anchor point is scaled by each candidate's own factor.
const std::vector<Monitor> kMixed{{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1},
                                  {{1920, 0, 3840, 2160}, {1920, 0, 3840, 2160}, 2}};

struct PlaceCase {
  const char* name;
  // Held by pointer so the cases can share the constant layouts above.
  const std::vector<Monitor>* monitors;
  std::optional<std::size_t> primary;
  double w, h;
  Anchor anchor;
  bool pill;
  Point want;
};

TEST(CardPosition, Table) {
  const std::vector<Monitor> none;
  // In these cases the card's x is the anchor's x less 14 and its y 2 below the anchor (300 + 18 +
  // 2 = 320). Clamping uses the work area: a 900-tall card lands at 1040 - 900 = 140, one at the
  // right edge at 1920 - 400 = 1520, and one too wide and tall at -80 and -160, so the right and
  // bottom edges win.
  const PlaceCase cases[] = {
      {"card below the anchor", &kOne, 0, 400, 300, {500, 300, 120, 18}, false, {486, 320}},
      {"pill above the anchor's right end", &kOne, 0, 40, 40, {500, 300, 120, 18}, true, {616, 264}},
      {"pill flips below near the top", &kOne, 0, 40, 40, {500, 10, 120, 18}, true, {616, 26}},
      {"card flips above near the bottom", &kOne, 0, 400, 300, {500, 900, 120, 18}, false, {486, 606}},
      {"card too tall for either side stays below, then clamps",
       &kOne,
       0,
       400,
       900,
       {500, 250, 120, 18},
       false,
       {486, 140}},
      {"card clamped to the right edge", &kOne, 0, 400, 300, {1900, 300, 120, 18}, false, {1520, 320}},
      {"card clamped to the left edge", &kOne, 0, 400, 300, {5, 300, 120, 18}, false, {0, 320}},
      {"physical anchor on a scale-2 monitor", &kHiDpi, 0, 400, 300, {1000, 600, 240, 36, true}, false, {486, 320}},
      {"logical anchor on a scale-2 monitor", &kHiDpi, 0, 400, 300, {500, 300, 120, 18}, false, {486, 320}},
      {"point outside every monitor uses the primary", &kTwo, 1, 400, 300, {5000, 300, 120, 18}, false, {3440, 320}},
      {"no primary: the first monitor", &kTwo, std::nullopt, 400, 300, {5000, 300, 120, 18}, false, {1520, 320}},
      {"point on the second monitor", &kTwo, 0, 400, 300, {2500, 300, 120, 18}, false, {2486, 320}},
      {"each monitor scales the logical point by its own factor",
       &kMixed,
       0,
       400,
       300,
       {2000, 300, 120, 18},
       false,
       {1986, 320}},
      {"no monitors: 1440 x 900 at the origin",
       &none,
       std::nullopt,
       400,
       300,
       {1300, 880, 120, 18},
       false,
       {1040, 586}},
      {"wider and taller than the work area: right and bottom edges",
       &kOne,
       0,
       2000,
       1200,
       {500, 300, 120, 18},
       false,
       {-80, -160}},
      {"anchor x not a number: left edge", &kOne, 0, 400, 300, {kNaN, 300, 120, 18}, false, {0, 320}},
      {"width not a number: no right clamp", &kOne, 0, kNaN, 300, {1900, 300, 120, 18}, false, {1886, 320}},
      {"height not a number: stays below", &kOne, 0, 400, kNaN, {500, 900, 120, 18}, false, {486, 920}},
  };
  // A point on no monitor uses the primary, else the first, so x 5000 gives 3840 - 400 = 3440 or
  // 1920 - 400 = 1520; with no monitors a 1440 x 900 area gives 1440 - 400 = 1040.
  for (const PlaceCase& c : cases) {
    const Point got = card_position(*c.monitors, c.primary, c.w, c.h, c.anchor, c.pill);
    EXPECT_EQ(got, c.want) << c.name << ": got (" << got.x << ", " << got.y << ")";
  }
}

// The pointer is divided by the scale and the anchor is a 1 by 18 box ending at the pointer:
// (1000, 600) at scale 2 gives x 500, y 300 - 18 = 282; a scale of 0 or NaN counts as 1.
TEST(SelectionAnchor, FromPointer) {
  struct Case {
    double px, py, scale;
    Anchor want;
  } const cases[] = {
      {1000, 600, 2, {500, 282, 1, 18, false}},
      {1000, 600, 1, {1000, 582, 1, 18, false}},
      {0, 0, 1, {0, -18, 1, 18, false}},
      {100, 100, 0, {100, 82, 1, 18, false}},  // unreadable scale counts as 1
      {100, 100, kNaN, {100, 82, 1, 18, false}},
      {-5, 40, 1.5, {-5 / 1.5, 40 / 1.5 - 18, 1, 18, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_anchor(c.px, c.py, c.scale), c.want) << c.px << "," << c.py << " @" << c.scale;
  }
}

// x, y, w and h must be JSON numbers; physical may be left out, reading as false, but must
// otherwise be a boolean, so 1 and null throw, as does an array. Writing always includes physical.
TEST(AnchorJson, StrictNumbersOptionalPhysical) {
  using nlohmann::json;
  EXPECT_EQ(json::parse(R"({"x":1,"y":2.5,"w":3,"h":4})").get<Anchor>(), (Anchor{1, 2.5, 3, 4, false}));
  EXPECT_EQ(json::parse(R"({"x":1,"y":2,"w":3,"h":4,"physical":true})").get<Anchor>(), (Anchor{1, 2, 3, 4, true}));
  for (const char* bad :
       {R"({"y":2,"w":3,"h":4})", R"({"x":"1","y":2,"w":3,"h":4})", R"({"x":1,"y":2,"w":3,"h":4,"physical":1})",
        R"({"x":1,"y":2,"w":3,"h":4,"physical":null})", R"({"x":true,"y":2,"w":3,"h":4})", R"([1,2,3,4])"}) {
    EXPECT_THROW(json::parse(bad).get<Anchor>(), json::exception) << bad;
  }
  EXPECT_EQ(anchor_json({500, 282, 1, 18, false}).dump(), R"({"x":500.0,"y":282.0,"w":1.0,"h":18.0,"physical":false})");
}

// Rounds like round_to_i32 but never below 1, so -1.5, 0.4 and NaN give 1.
TEST(WindowExtent, AtLeastOnePixel) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const std::pair<double, std::int32_t> cases[] = {{486, 486}, {1.5, 2}, {-1.5, 1}, {0.4, 1}, {kNaN, 1}, {1e12, kMax}};
  for (const auto& [in, want] : cases) EXPECT_EQ(window_extent(in), want) << in;
}

}  // namespace
}  // namespace orlimo
