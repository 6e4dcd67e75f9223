// What both kinds of tray icon do with a click or a menu item, and the menu as a GTK menu for the
// icons that show it themselves. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "lib/rules/geometry.h"
#include "lib/rules/tray_menu.h"

namespace orlimo {

void run_tray_action(TrayAction action);

/// A primary click on the icon, at its release; `icon` is the icon's rectangle in physical pixels.
void icon_primary_click(const Rect& icon);

/// The tray menu as a GTK menu, built on first use and kept.
GtkMenu* tray_gtk_menu();

/// Shows the tray menu at the pointer; `trigger` is the button press that asked for it (none when a
/// status-notifier host asked over the bus).
void popup_tray_menu(const GdkEvent* trigger);

}  // namespace orlimo
