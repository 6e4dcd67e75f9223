// "What works on this desktop": what the running session offers the program, in plain words for the
// popup's settings. Pure: the facts are found elsewhere (environment, X, the compositor, the bus) and
// handed in; new ways of watching (a Wayland watcher, a desktop-shell companion) are new facts here.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orlimo {

/// The command a desktop's own shortcut settings run to show the card.
inline constexpr const char* kShowCardCommand = "orlimo --show-card";

enum class SessionKind { x11, wayland };
enum class ShortcutRoute { none, x_grab, portal };

struct DesktopFacts {
  SessionKind session = SessionKind::x11;
  std::string desktop;           // XDG_CURRENT_DESKTOP as set ("sway", "GNOME", "KDE"), may be empty
  bool x_watcher = false;        // the X selection watcher runs
  bool x_grab = false;           // Alt+Shift+E is grabbed on the X server
  bool portal_shortcut = false;  // the desktop's GlobalShortcuts portal binds it for every app
  bool wayland_watcher = false;  // the Wayland watcher runs: selections in Wayland apps pop up
  bool wayland_read = false;     // the compositor lets the program read a Wayland app's selection
  bool wayland_pointer = false;  // the compositor lets the program learn where the pointer is
  std::string gnome_companion;   // GNOME on Wayland: the companion's state in plain words; empty elsewhere
  bool companion_offer = false;  // the companion is loaded but off: the user may turn it on from the popup
};

// What a row offers to do, with a button beside it; the user has to press it.
enum class RowAction { none, enable_companion };

struct ReportRow {
  std::string label;
  std::string value;
  RowAction action = RowAction::none;
};

struct DesktopReport {
  std::vector<ReportRow> rows;
  std::string bind_command;  // set when the user should bind kShowCardCommand to a key
};

/// The rows, in the order the popup shows them.
DesktopReport desktop_report(const DesktopFacts& facts);

void to_json(nlohmann::json& j, const DesktopReport& r);

}  // namespace orlimo
