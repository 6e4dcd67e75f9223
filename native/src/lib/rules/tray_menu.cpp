/*
 * Maps tray menu ids to actions and decides what an icon click does from the popup's state and the
 * time since a press hid it. It also picks the tray protocol and repacks an RGB(A) pixel buffer
 * into status-notifier ARGB bytes.
 */
#include "lib/rules/tray_menu.h"

#include <utility>

namespace orlimo {

std::optional<TrayAction> tray_action(std::string_view id) {
  static constexpr std::pair<std::string_view, TrayAction> actions[] = {
      {"open", TrayAction::open_main},
      {"settings", TrayAction::open_settings},
      {"welcome", TrayAction::show_welcome},
      {"quit", TrayAction::quit},
  };
  for (const auto& [name, action] : actions)
    if (name == id) return action;
  return std::nullopt;
}

IconClick icon_click(bool popup_visible, std::optional<std::int64_t> ms_since_press_hide) {
  if (popup_visible) return IconClick::hide;
  // 200 gives leave_closed, while 1500 or a negative value gives open, as does none.
  if (ms_since_press_hide && *ms_since_press_hide >= 0 && *ms_since_press_hide < kIconClickGraceMs)
    return IconClick::leave_closed;
  return IconClick::open;
}

TrayPath tray_path(bool watcher_on_bus) { return watcher_on_bus ? TrayPath::status_notifier : TrayPath::xembed; }

std::vector<std::uint8_t> argb32_network_order(const std::uint8_t* pixels, std::size_t size, int width, int height,
                                               int rowstride, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const auto n = static_cast<std::size_t>(channels);
  // The last row may stop at its last pixel (GdkPixbuf does not pad it).
  if (rowstride < 0 || static_cast<std::size_t>(rowstride) < w * n) return {};
  // Width and height are at least 1 here, so h - 1 cannot wrap. For example, 2x2 pixels with 3
  // channels and rowstride 8 need 8*1 + 6 = 14 bytes.
  if (size < static_cast<std::size_t>(rowstride) * (h - 1) + w * n) return {};
  std::vector<std::uint8_t> out;
  out.reserve(w * h * 4);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels + y * static_cast<std::size_t>(rowstride);
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = row + x * n;
      // Without an alpha channel each pixel gets full opacity 0xFF, then R, G and B follow in
      // source order.
      out.push_back(n == 4 ? p[3] : 0xFF);
      out.push_back(p[0]);
      out.push_back(p[1]);
      out.push_back(p[2]);
    }
  }
  return out;
}

}  // namespace orlimo
