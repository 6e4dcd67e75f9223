/*
 * Exports an org.kde.StatusNotifierItem object and a dbusmenu menu on a D-Bus connection so that
 * tray hosts can show the icon. create registers the item with a fixed property table, builds the
 * menu from kTrayMenu and asks for a per-process bus name; register_with_watcher announces that
 * name to the watcher, deferring until the name is owned. The icon, converted once to an ARGB
 * pixmap, is the only per-object data the property handler reads. Host method calls are answered
 * at once, then routed to the popup toggle or the tray menu.
 */
#include "lib/tray/status_notifier.h"

#include <libdbusmenu-glib/client.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "lib/config.h"
#include "lib/rules/tray_menu.h"
#include "lib/tray/tray_actions.h"

namespace orlimo {

namespace {

// kMenuPath is both where the menu server lives and what the Menu property tells hosts.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Introspection data for the registered interface: get_property answers its properties through
// kProperties, and call_method receives every method it declares.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Copies the view to get the NUL-terminated string GLib needs.
GVariant* text(std::string_view s) { return g_variant_new_string(std::string(s).c_str()); }
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Every property, one row each; the values never change after start.
struct Property {
  const char* name;
  // Builds the value on each call; the argument is the icon pixmap, which only the IconPixmap row
  // uses.
  GVariant* (*value)(GVariant* pixmap);
};
// Searched in order by name on each Get. IconPixmap hands out a new reference to the shared
// pixmap, because the caller releases what it gets.
constexpr Property kProperties[] = {
    {"Category", [](GVariant*) { return text("ApplicationStatus"); }},
    {"Id", [](GVariant*) { return text(config::product); }},
    {"Title", [](GVariant*) { return text(config::product); }},
    {"Status", [](GVariant*) { return text("Active"); }},
    {"WindowId", [](GVariant*) { return g_variant_new_int32(0); }},
    {"IconName", [](GVariant*) { return text(config::app_id); }},
    {"IconPixmap", [](GVariant* pixmap) { return g_variant_ref(pixmap); }},
    {"OverlayIconName", [](GVariant*) { return text(""); }},
    {"OverlayIconPixmap", [](GVariant*) { return no_pixmaps(); }},
    {"AttentionIconName", [](GVariant*) { return text(""); }},
    {"AttentionIconPixmap", [](GVariant*) { return no_pixmaps(); }},
    {"AttentionMovieName", [](GVariant*) { return text(""); }},
    {"IconThemePath", [](GVariant*) { return text(""); }},
    {"ToolTip",
     [](GVariant*) {
       // The tooltip is icon name, images, title and text; only the title, the product name, is
       // set.
       return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), std::string(config::product).c_str(), "");
     }},
    {"ItemIsMenu", [](GVariant*) { return g_variant_new_boolean(FALSE); }},
    {"Menu", [](GVariant*) { return g_variant_new_object_path(kMenuPath); }},
};

// Called for each property Get with the pixmap as data. A name missing from the table sets
// UnknownProperty and returns null, which becomes an error reply.
GVariant* get_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError** error,
                       gpointer data) {
  auto* pixmap = static_cast<GVariant*>(data);
  for (const Property& p : kProperties)
    if (std::strcmp(p.name, name) == 0) return p.value(pixmap);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

// Every method, even an unknown one, gets an empty reply before any action runs.
void call_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                 GDBusMethodInvocation* invocation, gpointer) {
  // Answered first: the host waits for nothing the action does.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (std::strcmp(method, "Activate") == 0) {
    gint32 x = 0, y = 0;
    // The (ii) format matches the arguments the XML declares for Activate.
    g_variant_get(params, "(ii)", &x, &y);
    // The host gives the click's point on the screen: the popup opens next to it.
    icon_primary_click(Rect{double(x), double(y), 0, 0});
  } else if (std::strcmp(method, "ContextMenu") == 0) {
    // With no event to hand over, popup_tray_menu makes a press at the pointer itself.
    popup_tray_menu(nullptr);
  }
  // SecondaryActivate (a middle click) and Scroll do nothing.
}

// There is no set handler, so every property is read-only, as the XML declares.
constexpr GDBusInterfaceVTable kVTable{call_method, get_property, nullptr, {}};

// Makes one a(iiay) entry of width, height and ARGB32 bytes in network order. It gives null for no
// icon, for samples other than 8 bits, or when conversion yields nothing, and create reports that
// as an error.
GVariantPtr icon_pixmap(GdkPixbuf* icon) {
  if (!icon || gdk_pixbuf_get_bits_per_sample(icon) != 8) return {};
  const int w = gdk_pixbuf_get_width(icon), h = gdk_pixbuf_get_height(icon);
  const auto argb = argb32_network_order(gdk_pixbuf_read_pixels(icon), gdk_pixbuf_get_byte_length(icon), w, h,
                                         gdk_pixbuf_get_rowstride(icon), gdk_pixbuf_get_n_channels(icon));
  if (argb.empty()) return {};
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  g_variant_builder_add(&b, "(ii@ay)", w, h,
                        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  return sink_variant(g_variant_builder_end(&b));
}

// Builds the menu tree from kTrayMenu: an empty id gives a separator, any other id a labelled
// item, and an id with a tray action also gets an activation handler. A failed allocation returns
// null, dropping what was built.
GObjectPtr<DbusmenuServer> export_menu() {
  GObjectPtr<DbusmenuServer> server(adopt, dbusmenu_server_new(kMenuPath));
  GObjectPtr<DbusmenuMenuitem> root(adopt, dbusmenu_menuitem_new());
  if (!server || !root) return {};
  for (const TrayMenuEntry& entry : kTrayMenu) {
    GObjectPtr<DbusmenuMenuitem> item(adopt, dbusmenu_menuitem_new());
    if (!item) return {};
    if (entry.id.empty()) {
      dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, std::string(entry.label).c_str());
    }
    if (auto action = tray_action(entry.id)) {
      g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                       G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer data) {
                         // The action travels as the pointer-sized user data, so nothing needs
                         // freeing.
                         run_tray_action(static_cast<TrayAction>(GPOINTER_TO_INT(data)));
                       }),
                       GINT_TO_POINTER(static_cast<int>(*action)));
    }
    dbusmenu_menuitem_child_append(root.get(), item.get());
  }
  dbusmenu_server_set_root(server.get(), root.get());
  return server;
}

}  // namespace

std::optional<std::string> StatusNotifier::create(StatusNotifier& out, GDBusConnection* connection, GdkPixbuf* icon) {
  out.connection_ = GObjectPtr<GDBusConnection>(add_ref, connection);
  out.pixmap_ = icon_pixmap(icon);
  if (!out.pixmap_) return "the tray icon's image has no usable pixels";

  GErrorOut error;
  out.info_.reset(g_dbus_node_info_new_for_xml(kItemXml, error.out()));
  if (!out.info_) return std::string("the status-notifier interface: ") + error.get()->message;
  GDBusInterfaceInfo* iface = g_dbus_node_info_lookup_interface(out.info_.get(), kItemInterface);
  // The pixmap is get_property's user data and is given no free function; pixmap_ holds the
  // reference.
  const guint id = g_dbus_connection_register_object(connection, kItemPath, iface, &kVTable, out.pixmap_.get(), nullptr,
                                                     error.out());
  if (id == 0) return std::string("cannot export the tray icon: ") + error.get()->message;
  out.item_ = ObjectRegistration(connection, id);

  out.menu_ = export_menu();
  if (!out.menu_) return "cannot build the tray menu";

  // The name hosts know the item by; the process id keeps two users' copies apart on a shared bus.
  out.bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  // Ownership arrives asynchronously: the acquired callback sets name_owned_ and sends a
  // registration that was asked for earlier. The callback holds &out, so the object must stay at
  // that address while the name is held. For process 4120 the name is
  // org.kde.StatusNotifierItem-4120-1.
  out.name_ = BusNameOwnership(g_bus_own_name_on_connection(
      connection, out.bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, gpointer data) {
        auto* self = static_cast<StatusNotifier*>(data);
        self->name_owned_ = true;
        if (std::exchange(self->watcher_waiting_, false)) self->register_with_watcher();
      },
      nullptr, &out, nullptr));
  return std::nullopt;
}

// A call made before ownership is remembered once, not queued, so any number of early calls give
// one registration.
void StatusNotifier::register_with_watcher() {
  // A watcher checks that the name it is told has an owner: wait for ours.
  if (!name_owned_) {
    watcher_waiting_ = true;
    return;
  }
  // The call is asynchronous, with the default timeout and no cancellable, so the main loop
  // carries on meanwhile.
  g_dbus_connection_call(
      connection_.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      // A watcher that refuses leaves the icon unseen; nothing else to do about it.
      +[](GObject* source, GAsyncResult* result, gpointer) {
        // The reply, or null on failure, is taken and released at once; the error is discarded.
        GVariantPtr reply(adopt, g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
      },
      nullptr);
}

}  // namespace orlimo
