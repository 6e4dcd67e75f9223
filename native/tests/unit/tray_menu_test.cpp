/*
 * Checks the tray's fixed menu and the decisions behind the tray icon. It covers the item order
 * and the mapping from id to action, and whether an icon click opens, hides or leaves the popup
 * closed. It also covers converting pixbuf rows into ARGB32 pixels in network byte order.
 */
#include "lib/rules/tray_menu.h"

#include <gtest/gtest.h>

#include <string>

namespace orlimo {
namespace {

TEST(TrayMenu, ItemsInOrderWithOneSeparatorAndEachIdHasItsAction) {
  std::string layout;
  // An entry with an empty id is the separator and prints as "---"; every other entry prints its
  // label, so the string records order and labels together.
  for (const auto& e : kTrayMenu) layout += e.id.empty() ? std::string("---|") : std::string(e.label) + "|";
  // The ellipsis is the one character U+2026, not three dots.
  EXPECT_EQ(layout, "Converter|Settings\xE2\x80\xA6|Getting started|---|Quit Orlimo|");

  EXPECT_EQ(tray_action("open"), TrayAction::open_main);
  EXPECT_EQ(tray_action("settings"), TrayAction::open_settings);
  EXPECT_EQ(tray_action("welcome"), TrayAction::show_welcome);
  EXPECT_EQ(tray_action("quit"), TrayAction::quit);
  // Ids match exactly: a different case, a trailing space or any other word gives no action.
  for (const char* other : {"", "Quit", "open ", "separator"}) EXPECT_EQ(tray_action(other), std::nullopt) << other;
}

// A visible popup always hides. A hidden one opens, unless a press hid it less than
// kIconClickGraceMs ago; 0 is inside the grace, and a negative time counts as no press.
TEST(TrayIconClick, AClickThatFollowsTheFocusLossOfItsOwnPressLeavesThePopupClosed) {
  struct Case {
    const char* name;
    bool visible;
    std::optional<std::int64_t> since_press_hide;
    IconClick want;
  };
  const Case cases[] = {
      {"shown", true, std::nullopt, IconClick::hide},
      {"shown, an old press hide", true, 20, IconClick::hide},
      {"hidden, never by a press", false, std::nullopt, IconClick::open},
      // The tray took the focus on the press: the release's click is the same gesture.
      {"hidden by this press", false, 120, IconClick::leave_closed},
      {"hidden by a press just now", false, 0, IconClick::leave_closed},
      {"at the end of the grace", false, kIconClickGraceMs - 1, IconClick::leave_closed},
      {"a later click opens", false, kIconClickGraceMs, IconClick::open},
      // A clock that went backwards proves nothing about the press.
      {"negative time", false, -5, IconClick::open},
  };
  for (const auto& c : cases) EXPECT_EQ(icon_click(c.visible, c.since_press_hide), c.want) << c.name;
}

// Alpha moves to the front of each pixel, so RGBA 10 20 30 40 becomes 40 10 20 30. The four
// padding bytes after the first row are skipped, and a three-channel source gets alpha 255.
TEST(TrayIconPixmap, RgbaRowsBecomeArgbInNetworkOrderSkippingRowPadding) {
  // 2 x 2, RGBA, rows padded to 12 bytes; the last row unpadded, as GdkPixbuf lays it out.
  const std::uint8_t rgba[] = {
      0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE,  //
      0x01, 0x02, 0x03, 0x00, 0xAA, 0xBB, 0xCC, 0x7F,
  };
  const std::vector<std::uint8_t> want = {
      0x40, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0x00, 0x80,  //
      0x00, 0x01, 0x02, 0x03, 0x7F, 0xAA, 0xBB, 0xCC,
  };
  EXPECT_EQ(argb32_network_order(rgba, sizeof rgba, 2, 2, 12, 4), want);

  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(argb32_network_order(rgb, sizeof rgb, 2, 1, 6, 3), (std::vector<std::uint8_t>{255, 1, 2, 3, 255, 4, 5, 6}));
}

// With 2x2 pixels, 4 channels and stride 8, the rows need 8 + 8 = 16 bytes, so a 15-byte buffer
// gives nothing. A stride shorter than a row, two channels, zero or negative sizes, a negative
// stride and a null pointer also give an empty result.
TEST(TrayIconPixmap, SizesThatDoNotFitTheBufferGiveNothing) {
  const std::uint8_t px[16] = {};
  struct Case {
    const char* name;
    std::size_t size;
    int w, h, stride, channels;
  };
  const Case cases[] = {
      {"buffer too short", 15, 2, 2, 8, 4}, {"stride shorter than a row", 16, 2, 2, 7, 4},
      {"two channels", 16, 2, 2, 4, 2},     {"no pixels", 16, 0, 2, 8, 4},
      {"negative stride", 16, 2, 2, -8, 4}, {"negative height", 16, 2, -2, 8, 4},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(argb32_network_order(px, c.size, c.w, c.h, c.stride, c.channels).empty()) << c.name;
  EXPECT_TRUE(argb32_network_order(nullptr, 16, 2, 2, 8, 4).empty());
  EXPECT_EQ(argb32_network_order(px, 16, 2, 2, 8, 4).size(), 16u);
}

}  // namespace
}  // namespace orlimo
