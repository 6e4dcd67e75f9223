// The tray icon's decisions: its menu, what a click on it does, which kind of tray shows it, and its
// image as the status-notifier protocol carries it. The GTK and D-Bus glue in lib/tray only follows them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orlimo {

/// One row of the tray menu; a row without an id is a separator.
struct TrayMenuEntry {
  std::string_view id;
  std::string_view label;
};

inline constexpr std::array<TrayMenuEntry, 5> kTrayMenu{{
    {"open", "Converter"},
    {"settings", "Settings\u2026"},
    {"welcome", "Getting started"},
    {"", ""},
    {"quit", "Quit Orlimo"},
}};

enum class TrayAction { open_main, open_settings, show_welcome, quit };

/// The action of a menu item by its id; none for an id that is not in the menu.
std::optional<TrayAction> tray_action(std::string_view id);

enum class IconClick { open, hide, leave_closed };

/// How long after the popup lost the focus to a pointer press a click on the icon still counts as that
/// same press. On X a tray can take the focus on the press, which hides the popup before the icon's
/// click arrives on the release; that click then meant "close", not "open again".
inline constexpr std::int64_t kIconClickGraceMs = 1500;

/// What a primary click on the tray icon does. `ms_since_press_hide` is the time since the popup was
/// last hidden by losing the focus while a pointer button was down (none when it was not, or when it
/// has been shown again since).
IconClick icon_click(bool popup_visible, std::optional<std::int64_t> ms_since_press_hide);

enum class TrayPath { status_notifier, xembed };

/// A status-notifier item needs a watcher on the session bus to be seen at all; without one, the icon
/// goes to an XEmbed tray instead.
TrayPath tray_path(bool watcher_on_bus);

/// An image of `width` x `height` pixels (rows `rowstride` bytes apart, 3 or 4 channels, RGB(A) bytes,
/// alpha not premultiplied) as the ARGB32 pixels of a status-notifier icon pixmap: each pixel's four
/// bytes A, R, G, B in that order (a 32-bit integer in network byte order). Three channels are opaque.
/// Empty when the sizes do not describe a buffer of `size` bytes.
std::vector<std::uint8_t> argb32_network_order(const std::uint8_t* pixels, std::size_t size, int width, int height,
                                               int rowstride, int channels);

}  // namespace orlimo
