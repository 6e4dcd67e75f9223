/*
 * Serves a D-Bus object on the session bus that a GNOME Shell extension calls to greet, say
 * goodbye, report pointer presses and report selections. Calls are accepted only from the current
 * unique owner of org.gnome.Shell, which a bus-name watch tracks, refreshed on demand. Each report
 * goes through `companion_outcome` with the card's state, and any resulting pill is sent over the
 * link. The stored text and point let a later forced read resend the selection at the pointer.
 * `start_gnome_companion` must run first; the other entry points return false or an early state
 * while no companion exists.
 */
#include "lib/app/gnome_companion.h"

#include <gdk/gdk.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "lib/bridge/trace.h"
#include "lib/handles/gio.h"
#include "lib/handles/glib.h"

namespace orlimo {

namespace {

constexpr const char* kShellName = "org.gnome.Shell";
constexpr const char* kObjectPath = "/com/fenwyck/Orlimo/Companion";
constexpr const char* kCompanionPath = "/com/fenwyck/Orlimo/ShellCompanion";
constexpr const char* kCompanionIface = "com.fenwyck.Orlimo.ShellCompanion1";
// The shell answers from its main loop; a busy shell is not worth a frozen popup.
constexpr int kShellTimeoutMs = 500;

constexpr const char* kIntrospection = R"(<node>
  <interface name="com.fenwyck.Orlimo.Companion1">
    <method name="Hello"><arg type="s" direction="in" name="version"/></method>
    <method name="Goodbye"/>
    <method name="Pressed">
      <arg type="i" direction="in" name="x"/>
      <arg type="i" direction="in" name="y"/>
    </method>
    <method name="Report">
      <arg type="s" direction="in" name="text"/>
      <arg type="b" direction="in" name="over_cap"/>
      <arg type="i" direction="in" name="x"/>
      <arg type="i" direction="in" name="y"/>
      <arg type="b" direction="in" name="drag_end"/>
    </method>
  </interface>
</node>)";

// One instance, made by `start_gnome_companion` and never freed. The D-Bus callbacks get no user
// data and reach it through the global pointer below.
struct Companion {
  GObjectPtr<GDBusConnection> bus;
  CompanionLink link;
  DBusNodeInfoPtr node;
  ObjectRegistration registration;
  BusNameWatch shell_watch;
  std::string shell_owner;  // unique name of org.gnome.Shell's owner; empty while none
  std::optional<std::string> last_text;
  double last_x = 0;
  double last_y = 0;
};

Companion* companion = nullptr;
// Set by Hello and Report, and cleared by Goodbye or when the shell leaves the bus.
// `gnome_companion_live` reads it without touching the companion pointer.
std::atomic<bool> live{false};

// Blocks for up to 500 ms. NO_AUTO_START keeps an absent shell from being launched. Any error
// gives a null pointer, which callers treat as no answer.
GVariantPtr shell_call(const char* path, const char* iface, const char* method, GVariant* args) {
  GErrorOut error;
  return GVariantPtr(
      adopt, g_dbus_connection_call_sync(companion->bus.get(), kShellName, path, iface, method, args, nullptr,
                                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kShellTimeoutMs, nullptr, error.out()));
}

// All three must hold: the companion was started, the session is Wayland, and a shell owner is
// known.
bool gnome_wayland() { return companion && std::getenv("WAYLAND_DISPLAY") && !companion->shell_owner.empty(); }

// A blocking GetNameOwner with the default timeout.
void refresh_shell_owner() {
  GErrorOut error;
  const GVariantPtr reply(
      adopt, g_dbus_connection_call_sync(companion->bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kShellName),
                                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
  // With no reply the owner becomes empty, so `from_shell` rejects every sender until a later
  // lookup succeeds.
  const gchar* owner = "";
  if (reply) g_variant_get(reply.get(), "(&s)", &owner);
  companion->shell_owner = owner;
}

// Only the shell may report: any client of the session bus can call this object, and a report
// makes the card show a text.
bool from_shell(const char* sender) {
  if (!sender) return false;
  // The watch may not have answered yet, or the shell has just restarted.
  if (companion->shell_owner != sender) refresh_shell_owner();
  return companion->shell_owner == sender;
}

// The companion greets Orlimo when it sees Orlimo's name appear, which is before this object exists;
// a greeting that found no object is repeated when Orlimo says it is ready. The companion starts watching
// only once a greeting is answered, so no report is lost to that race.
void say_ready() {
  if (!std::getenv("WAYLAND_DISPLAY")) return;
  g_dbus_connection_call(companion->bus.get(), kShellName, kCompanionPath, kCompanionIface, "Ready", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kShellTimeoutMs, nullptr, nullptr, nullptr);
}

void on_report(GVariant* params) {
  const gchar* text = "";
  gboolean over_cap = false;
  gboolean drag_end = false;
  gint32 x = 0;
  gint32 y = 0;
  // The format follows the Report arguments in the introspection: text, over_cap, x, y, drag_end.
  // `text` is borrowed from `params` and is valid only during this call.
  g_variant_get(params, "(&sbiib)", &text, &over_cap, &x, &y, &drag_end);
  const CompanionReport report{text, over_cap != 0, double(x), double(y), drag_end != 0};
  if (trace_enabled()) {
    trace_event(
        "companion", "report",
        {{"text", report.text}, {"over_cap", report.over_cap}, {"x", x}, {"y", y}, {"drag_end", report.drag_end}});
  }
  // A selection made in one of Orlimo's own windows (the popup's converter, the welcome page) is theirs
  // to handle; GDK knows those windows, so a PRIMARY owner it knows is Orlimo itself.
  const bool own = report.drag_end && gdk_selection_owner_get(GDK_SELECTION_PRIMARY) != nullptr;
  // The outcome's `last_text` replaces the stored one outright, so an outcome without text clears
  // what a forced read would resend.
  auto outcome = companion_outcome(report, companion->link.card_state(), own);
  companion->last_text = std::move(outcome.last_text);
  // Kept whatever the outcome. A forced read falls back to this point when the shell's Pointer
  // call fails.
  companion->last_x = x;
  companion->last_y = y;
  if (outcome.pill) companion->link.send_selection(*outcome.pill);
}

void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  // Checked before any method runs, so a rejected caller changes no state.
  if (!from_shell(sender)) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                               "Only GNOME Shell may report selections to Orlimo.");
    return;
  }
  const std::string_view name(method);
  if (name == "Hello") {
    live = true;
  } else if (name == "Goodbye") {
    live = false;
    companion->last_text.reset();
  } else if (name == "Pressed") {
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(params, "(ii)", &x, &y);
    const CardState card = companion->link.card_state();
    // A press inside the visible card, or any press while it is hidden, sends nothing.
    if (card.visible && !pointer_in_card(card, x, y)) companion->link.send_dismiss();
  } else if (name == "Report") {
    live = true;
    on_report(params);
  }
  // Every accepted call gets an empty reply, including a method name this code does not handle.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Only method calls are handled; there are no property getters or setters.
const GDBusInterfaceVTable kVTable{on_call, nullptr, nullptr, {}};

// Returns the state number exactly as the shell reports it (a double in the info dictionary). It
// returns 0 when there is no reply or the dictionary has no state.
int shell_state_of(std::string_view uuid) {
  const GVariantPtr reply = shell_call("/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
                                       g_variant_new("(s)", std::string(uuid).c_str()));
  if (!reply) return 0;
  // The reply's single child is the info dictionary.
  GVariantPtr info(adopt, g_variant_get_child_value(reply.get(), 0));
  double state = 0;
  // An extension the shell does not know answers `{}`.
  if (!g_variant_lookup(info.get(), "state", "d", &state)) return 0;
  return int(state);
}

// Unwraps the `(v)` of Properties.Get. It returns nullopt only when the call fails; callers check
// the value's type.
std::optional<GVariantPtr> shell_property(const char* iface, const char* name) {
  const GVariantPtr reply =
      shell_call("/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", iface, name));
  if (!reply) return std::nullopt;
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  return GVariantPtr(adopt, boxed);
}

// Falls back to `kCompanionUuid` when the shell's version cannot be read as a string.
std::string_view uuid_for_shell() {
  const auto version = shell_property("org.gnome.Shell", "ShellVersion");
  if (!version || !g_variant_is_of_type(version->get(), G_VARIANT_TYPE_STRING)) return kCompanionUuid;
  return companion_uuid_for(g_variant_get_string(version->get(), nullptr));
}

// Looks for the extension's metadata.json under the user data directory first, then under each
// system data directory in order. The first hit returns true.
bool installed(std::string_view uuid) {
  const std::string tail = "gnome-shell/extensions/" + std::string(uuid) + "/metadata.json";
  const GCharPtr user(g_build_filename(g_get_user_data_dir(), tail.c_str(), nullptr));
  if (g_file_test(user.get(), G_FILE_TEST_EXISTS)) return true;
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
    const GCharPtr path(g_build_filename(*dir, tail.c_str(), nullptr));
    if (g_file_test(path.get(), G_FILE_TEST_EXISTS)) return true;
  }
  return false;
}

}  // namespace

void start_gnome_companion(GDBusConnection* bus, CompanionLink link) {
  // A null bus or a second call does nothing, and the first link is kept.
  if (!bus || companion) return;
  companion = new Companion{GObjectPtr<GDBusConnection>(add_ref, bus), std::move(link), {}, {}, {}, {}, {}, 0, 0};
  companion->node.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  // The introspection declares exactly one interface, so index 0 is it.
  const guint id = g_dbus_connection_register_object(bus, kObjectPath, companion->node->interfaces[0], &kVTable,
                                                     nullptr, nullptr, nullptr);
  companion->registration = ObjectRegistration(bus, id);
  companion->shell_watch = BusNameWatch(g_bus_watch_name_on_connection(
      bus, kShellName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char* owner, gpointer) {
        // A new owner (first appearance or a shell restart) is stored before Ready is sent, so the
        // greeting it prompts passes `from_shell` without another lookup.
        companion->shell_owner = owner;
        say_ready();
      },
      +[](GDBusConnection*, const char*, gpointer) {
        // The shell is gone (logged out, crashed): the X road takes over until it says hello again.
        companion->shell_owner.clear();
        companion->last_text.reset();
        live = false;
      },
      nullptr, nullptr));
}

bool gnome_companion_live() { return live; }

// True means the companion takes over the read. With no stored text nothing is sent. With text,
// the shell is asked for the pointer asynchronously, and the callback sends the stored text there.
bool gnome_companion_forced_read() {
  if (!companion || !live) return false;
  if (!companion->last_text) return true;
  // The shell knows where the pointer is over Wayland windows, which X does not.
  g_dbus_connection_call(
      companion->bus.get(), kShellName, kCompanionPath, kCompanionIface, "Pointer", nullptr, G_VARIANT_TYPE("(iib)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kShellTimeoutMs, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer) {
        GErrorOut error;
        const GVariantPtr reply(adopt, g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, error.out()));
        // The stored text may have been cleared by Goodbye or the shell leaving while the call was
        // in flight; then nothing is sent.
        if (!companion->last_text) return;
        double x = companion->last_x;
        double y = companion->last_y;
        // A failed or timed-out Pointer call keeps the last report's coordinates. The `held` flag
        // is read but not used.
        if (reply) {
          gint32 px = 0;
          gint32 py = 0;
          gboolean held = false;
          g_variant_get(reply.get(), "(iib)", &px, &py, &held);
          x = px;
          y = py;
        }
        const double scale = companion->link.card_state().scale;
        companion->link.send_selection(
            SelectionPayload{*companion->last_text, selection_anchor(x, y, scale), true, false, {}});
      },
      nullptr);
  return true;
}

CompanionState gnome_companion_state() {
  CompanionFacts facts;
  facts.gnome_wayland = gnome_wayland();
  // Outside GNOME on Wayland this returns before any blocking shell call.
  if (!facts.gnome_wayland) return companion_state(facts);
  facts.live = live;
  const auto uuid = uuid_for_shell();
  facts.shell_state = shell_state_of(uuid);
  facts.installed = installed(uuid);
  // `user_extensions_enabled` keeps its default when the property is missing or not a boolean.
  if (const auto on = shell_property("org.gnome.Shell.Extensions", "UserExtensionsEnabled");
      on && g_variant_is_of_type(on->get(), G_VARIANT_TYPE_BOOLEAN))
    facts.user_extensions_enabled = g_variant_get_boolean(on->get());
  return companion_state(facts);
}

bool enable_gnome_companion() {
  if (!gnome_wayland()) return false;
  const GVariantPtr reply = shell_call("/org/gnome/Shell", "org.gnome.Shell.Extensions", "EnableExtension",
                                       g_variant_new("(s)", std::string(uuid_for_shell()).c_str()));
  gboolean ok = false;
  if (reply) g_variant_get(reply.get(), "(b)", &ok);
  // Only a successful enable sends Ready, so the newly enabled companion greets and starts
  // watching.
  if (ok) say_ready();
  return ok;
}

}  // namespace orlimo
