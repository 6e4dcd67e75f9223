#include "lib/tray/xembed_icon.h"

#include "lib/config.h"
#include "lib/tray/tray_actions.h"

namespace orlimo {

namespace {

// GtkStatusIcon is deprecated but is GTK 3's only XEmbed tray client; its calls stay in this file.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer) {
  if (event->type == GDK_BUTTON_PRESS && gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event))) {
    popup_tray_menu(reinterpret_cast<GdkEvent*>(event));
  }
  // Handled: the status icon's own "activate" on the press never runs; the click acts at its release.
  return TRUE;
}

gboolean on_release(GtkStatusIcon* icon, GdkEventButton* event, gpointer) {
  if (event->button != GDK_BUTTON_PRIMARY) return TRUE;
  GdkRectangle area{};
  GdkScreen* screen = nullptr;
  if (!gtk_status_icon_get_geometry(icon, &screen, &area, nullptr)) {
    // Not embedded anywhere the toolkit can see: the press point stands for the icon.
    area = {int(event->x_root), int(event->y_root), 0, 0};
  }
  // GDK gives logical pixels; the popup's position rule works in physical ones.
  GdkWindow* root = gdk_get_default_root_window();
  const double scale = root ? gdk_window_get_scale_factor(root) : 1;
  icon_primary_click(Rect{area.x * scale, area.y * scale, area.width * scale, area.height * scale});
  return TRUE;
}

}  // namespace

std::optional<std::string> XEmbedIcon::create(XEmbedIcon& out, GdkPixbuf* image) {
  GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(image);
  if (!icon) return "cannot create the tray icon";
  out.icon_ = GObjectPtr<GObject>(adopt, G_OBJECT(icon));
  gtk_status_icon_set_visible(icon, FALSE);
  gtk_status_icon_set_tooltip_text(icon, std::string(config::product).c_str());
  // The icon's window class, so that trays and tests can tell it apart.
  gtk_status_icon_set_name(icon, std::string(config::app_id).c_str());
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_release), nullptr);
  return std::nullopt;
}

void XEmbedIcon::set_visible(bool visible) {
  if (icon_) gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_.get()), visible);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace orlimo
