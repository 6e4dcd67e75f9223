// The XEmbed tray icon, for trays that are not status-notifier hosts: GTK 3's status icon, the only
// XEmbed tray client GTK has (deprecated there, with no successor on X). A left click toggles the popup
// at its release; a right click opens the tray menu as a GTK menu.
//
// A status icon exists only while it is shown, and one whose tray went away is replaced by a fresh one
// that waits for the next tray. GTK's icon window counts the resize requests it has not yet seen answered
// and thaws its drawing once per answer; a window that is taken down with a request outstanding (a hidden
// icon, or a tray that quits while sizing the icon) leaves that count behind, and the next window it
// makes is thawed once too often (Gdk-CRITICAL "gdk_window_thaw_toplevel_updates"). A new status icon has
// a new count.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "lib/handles/glib.h"

namespace orlimo {

class XEmbedIcon {
 public:
  XEmbedIcon() = default;
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;
  ~XEmbedIcon();

  /// Keeps the image for the icon, which is made when first shown; the error text when there is none.
  static std::optional<std::string> create(XEmbedIcon& out, GdkPixbuf* image);

  /// Shows the icon in an XEmbed tray (it waits there for one to appear) or takes it out.
  void set_visible(bool visible);

 private:
  void make_icon();
  void drop_icon();
  static void on_embedded_changed(GObject* icon, GParamSpec*, gpointer self);

  GObjectPtr<GdkPixbuf> image_;
  GObjectPtr<GObject> icon_;
  // The icon has been in a tray since it was made; only then does leaving one mean the tray went away.
  bool was_embedded_ = false;
  guint replace_source_ = 0;
};

}  // namespace orlimo
