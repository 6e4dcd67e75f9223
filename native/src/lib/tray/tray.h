// The tray icon and its menu: the program's only permanent presence on screen. A status-notifier item
// of its own when a watcher is on the session bus (KDE Plasma, GNOME's AppIndicator extension, waybar,
// XFCE's plugin), an XEmbed icon otherwise (i3bar, tint2, trayer, stalonetray), switching when a
// watcher comes or goes. Everything here runs on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace orlimo {

/// Creates the icon, its image and its menu, once; the error text when one of them cannot be made.
std::optional<std::string> create_tray(GtkApplication* app);

}  // namespace orlimo
