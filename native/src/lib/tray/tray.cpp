#include "lib/tray/tray.h"

#include "lib/config.h"
#include "lib/handles/gio.h"
#include "lib/rules/tray_menu.h"
#include "lib/tray/status_notifier.h"
#include "lib/tray/xembed_icon.h"

namespace orlimo {

namespace {

struct Tray {
  StatusNotifier item;
  bool has_item = false;
  XEmbedIcon xembed;
  BusNameWatch watcher;
};

void show_on(Tray& tray, TrayPath path) {
  if (path == TrayPath::status_notifier && tray.has_item) tray.item.register_with_watcher();
  tray.xembed.set_visible(path == TrayPath::xembed || !tray.has_item);
}

}  // namespace

std::optional<std::string> create_tray(GtkApplication* app) {
  // One icon for the life of the process; its callbacks hold its address.
  static Tray* tray = nullptr;
  if (tray) return std::nullopt;
  tray = new Tray;

  const std::string path = std::string(config::resource_root) + "/icons/orlimo-36.png";
  GErrorOut error;
  const GObjectPtr<GdkPixbuf> image(adopt, gdk_pixbuf_new_from_resource(path.c_str(), error.out()));
  if (!image) return std::string("the tray icon's image: ") + (error ? error.get()->message : path);

  if (auto e = XEmbedIcon::create(tray->xembed, image.get())) return e;
  // Without a session bus (the single-instance guard then works without one too) only XEmbed is left.
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app));
  if (!bus) {
    show_on(*tray, TrayPath::xembed);
    return std::nullopt;
  }
  if (auto e = StatusNotifier::create(tray->item, bus, image.get())) return e;
  tray->has_item = true;
  // Called at once with the current state, then whenever a watcher comes or goes.
  tray->watcher = BusNameWatch(g_bus_watch_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, gpointer data) {
        show_on(*static_cast<Tray*>(data), tray_path(true));
      },
      +[](GDBusConnection*, const char*, gpointer data) { show_on(*static_cast<Tray*>(data), tray_path(false)); }, tray,
      nullptr));
  return std::nullopt;
}

}  // namespace orlimo
