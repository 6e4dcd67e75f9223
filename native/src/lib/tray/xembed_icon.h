// The XEmbed tray icon, for trays that are not status-notifier hosts: GTK 3's status icon, the only
// XEmbed tray client GTK has (deprecated there, with no successor on X). A left click toggles the popup
// at its release; a right click opens the tray menu as a GTK menu.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "lib/handles/glib.h"

namespace orlimo {

class XEmbedIcon {
 public:
  /// Makes the icon, hidden; the error text when it cannot be made.
  static std::optional<std::string> create(XEmbedIcon& out, GdkPixbuf* image);

  /// Shows the icon in an XEmbed tray (it waits there for one to appear) or takes it out.
  void set_visible(bool visible);

 private:
  GObjectPtr<GObject> icon_;
};

}  // namespace orlimo
