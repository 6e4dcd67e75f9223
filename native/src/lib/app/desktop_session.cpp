#include "lib/app/desktop_session.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "lib/app/gnome_companion.h"
#include "lib/app/selection_wiring.h"
#include "lib/handles/glib.h"
#include "platform/linux/wayland_selection.h"
#include "platform/linux/wayland_watcher.h"

namespace orlimo {

namespace {

bool x_grabbed = false;
bool portal_bound = false;
std::optional<bool> data_control;  // asked of the compositor once

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsIface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestIface = "org.freedesktop.portal.Request";
constexpr const char* kShortcutId = "show-card";
// A portal call that the desktop answers only once the user has chosen (the bind dialog) waits long.
constexpr int kPortalCallTimeoutMs = -1;

bool wayland_session() { return std::getenv("WAYLAND_DISPLAY") != nullptr; }

// The portal's answers come as Response signals on a request object whose path is known in advance from
// the caller's unique name and the token it passes; subscribing before the call cannot miss the answer.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the leading ':'
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

using ResponseFn = void (*)(guint32 code, GVariant* results);

// The portal-side state of the binding: a session, then the bound shortcut.
struct PortalBinding {
  GObjectPtr<GDBusConnection> bus;
  std::string session;
  guint response_sub = 0;
  guint activated_sub = 0;
  ResponseFn then = nullptr;  // what the awaited Response goes to
};
PortalBinding* binding = nullptr;  // lives for the process once the portal offers GlobalShortcuts

// Calls a portal method that answers through a Request object, and hands the answer to `then`.
void call_with_response(const char* method, GVariant* args, const std::string& token, ResponseFn then) {
  GDBusConnection* bus = binding->bus.get();
  if (binding->response_sub) g_dbus_connection_signal_unsubscribe(bus, binding->response_sub);
  binding->response_sub = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kRequestIface, "Response", request_path(bus, token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer) {
        guint32 code = 2;
        GVariant* results = nullptr;
        g_variant_get(params, "(u@a{sv})", &code, &results);
        const GVariantPtr owned(adopt, results);
        if (binding && binding->then) binding->then(code, results);
      },
      nullptr, nullptr);
  binding->then = then;
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kShortcutsIface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE,
                         kPortalCallTimeoutMs, nullptr, nullptr, nullptr);
}

void on_bound(guint32 code, GVariant*) {
  // 0: bound; 1: the user declined; 2: failed. Only a binding makes the shortcut the portal's.
  portal_bound = code == 0;
}

void on_session(guint32 code, GVariant* results) {
  if (code != 0) return;
  // A string in the portal's documentation, an object path in some backends' answers: either will do.
  const GVariantPtr handle(adopt, g_variant_lookup_value(results, "session_handle", nullptr));
  if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)))
    return;
  binding->session = g_variant_get_string(handle.get(), nullptr);
  GDBusConnection* bus = binding->bus.get();
  binding->activated_sub = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kShortcutsIface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer) {
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        g_variant_get(params, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        if (binding && session && id && binding->session == session && std::string(id) == kShortcutId) show_card_now();
      },
      nullptr, nullptr);

  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "description",
                        g_variant_new_string("Show the Orlimo card for the selected text"));
  g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string("ALT+SHIFT+e"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &props);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  const std::string token = "orlimo_bind";
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  call_with_response("BindShortcuts",
                     g_variant_new("(oa(sa{sv})sa{sv})", binding->session.c_str(), &shortcuts, "", &options), token,
                     on_bound);
}

void on_version(GObject* source, GAsyncResult* result, gpointer) {
  GErrorOut error;
  const GVariantPtr reply(adopt, g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!reply) return;  // no portal, or one without GlobalShortcuts
  binding = new PortalBinding{GObjectPtr<GDBusConnection>(add_ref, G_DBUS_CONNECTION(source)), {}, 0, 0, nullptr};
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  const std::string token = "orlimo_session";
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("orlimo"));
  call_with_response("CreateSession", g_variant_new("(a{sv})", &options), token, on_session);
}

}  // namespace

void note_x_grab(bool grabbed) { x_grabbed = grabbed; }

DesktopFacts desktop_facts() {
  DesktopFacts f;
  f.session = wayland_session() ? SessionKind::wayland : SessionKind::x11;
  if (const char* d = std::getenv("XDG_CURRENT_DESKTOP")) f.desktop = d;
  GdkDisplay* display = gdk_display_get_default();
  f.x_watcher = display && GDK_IS_X11_DISPLAY(display);
  f.x_grab = x_grabbed;
  f.portal_shortcut = portal_bound;
  if (f.session == SessionKind::wayland && !data_control) data_control = wayland_data_control_offered();
  f.wayland_read = data_control.value_or(false);
  // The GNOME Shell companion does for GNOME what data-control does elsewhere, pointer included.
  const bool companion = gnome_companion_live();
  f.wayland_watcher = wayland_watcher_running() || companion;
  f.wayland_pointer = wayland_pointer_known() || companion;
  if (const CompanionState state = gnome_companion_state(); state != CompanionState::not_needed) {
    f.gnome_companion = companion_state_text(state);
    f.companion_offer = state == CompanionState::disabled;
  }
  return f;
}

void bind_portal_shortcut() {
  if (!wayland_session()) return;
  GErrorOut error;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (!bus) return;
  const GObjectPtr<GDBusConnection> owned(adopt, bus);
  // The interface's version property answers only where a backend implements it.
  g_dbus_connection_call(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kShortcutsIface, "version"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_version, nullptr);
}

namespace handlers {
Reply desktop_report(const Caller&) { return Reply::of(nlohmann::json(orlimo::desktop_report(desktop_facts()))); }

// Only ever called from the button the popup shows beside a companion that is off: the user asked.
Reply enable_companion(const Caller&) { return Reply::of(nlohmann::json(enable_gnome_companion())); }
}  // namespace handlers

}  // namespace orlimo
