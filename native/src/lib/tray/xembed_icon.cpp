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

XEmbedIcon::~XEmbedIcon() {
  if (replace_source_) g_source_remove(replace_source_);
  drop_icon();
}

std::optional<std::string> XEmbedIcon::create(XEmbedIcon& out, GdkPixbuf* image) {
  if (!image) return "the tray icon has no image";
  out.image_ = GObjectPtr<GdkPixbuf>(add_ref, image);
  return std::nullopt;
}

void XEmbedIcon::set_visible(bool visible) {
  if (visible && !icon_) make_icon();
  if (!visible) drop_icon();
}

// A status icon is shown as it is made (its window exists from then on) and looks for a tray.
void XEmbedIcon::make_icon() {
  GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(image_.get());
  icon_ = GObjectPtr<GObject>(adopt, G_OBJECT(icon));
  was_embedded_ = false;
  gtk_status_icon_set_tooltip_text(icon, std::string(config::product).c_str());
  // Not gtk_status_icon_set_name: on a window that exists it takes the window down and makes it again,
  // with the first resize request unanswered. The icon keeps the program's window class.
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_release), nullptr);
  g_signal_connect(icon, "notify::embedded", G_CALLBACK(on_embedded_changed), this);
}

void XEmbedIcon::drop_icon() {
  if (replace_source_) {
    g_source_remove(replace_source_);
    replace_source_ = 0;
  }
  if (!icon_) return;
  // Its window goes with it; the tray drops the icon as it sees that window destroyed.
  g_signal_handlers_disconnect_by_data(icon_.get(), this);
  icon_ = GObjectPtr<GObject>();
}

void XEmbedIcon::on_embedded_changed(GObject* icon, GParamSpec*, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  if (gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon))) {
    self->was_embedded_ = true;
    return;
  }
  if (!self->was_embedded_ || self->replace_source_) return;
  // The tray went away, perhaps between a resize request of the icon and its answer. GTK has already taken
  // the icon's window down and made a new one to wait for the next tray; the replacement runs before the
  // next event is handled, so that window is gone before any tray can map it.
  self->replace_source_ = g_idle_add_full(
      G_PRIORITY_HIGH,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<XEmbedIcon*>(data);
        self->replace_source_ = 0;
        self->drop_icon();
        self->make_icon();
        return G_SOURCE_REMOVE;
      },
      self, nullptr);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace orlimo
