// The status-notifier item: org.kde.StatusNotifierItem exported by the program itself, with its menu
// as com.canonical.dbusmenu. The packaged indicator library never reports a primary click (its hosts
// show the menu instead), so it could not toggle the popup; with ItemIsMenu false, hosts send
// Activate(x, y) on a primary click and show the exported menu on a secondary one.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <optional>
#include <string>

#include "lib/handles/gio.h"
#include "lib/handles/glib.h"

namespace orlimo {

class StatusNotifier {
 public:
  /// Exports the item and its menu on `connection` and takes the item's bus name; the error text when
  /// the icon's pixels, the item or the menu cannot be made.
  static std::optional<std::string> create(StatusNotifier& out, GDBusConnection* connection, GdkPixbuf* icon);

  /// Tells the watcher now on the bus about the item (again: a watcher that restarted forgets it).
  void register_with_watcher();

 private:
  GObjectPtr<GDBusConnection> connection_;
  DBusNodeInfoPtr info_;
  ObjectRegistration item_;
  GObjectPtr<DbusmenuServer> menu_;
  BusNameOwnership name_;
  std::string bus_name_;
  bool name_owned_ = false;
  bool watcher_waiting_ = false;
  GVariantPtr pixmap_;
};

}  // namespace orlimo
