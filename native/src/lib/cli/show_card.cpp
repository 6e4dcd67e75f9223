#include "lib/cli/show_card.h"

#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/rules/command_line.h"

namespace orlimo {

namespace {

// The running copy answers from its main loop; one that takes longer than this is hung.
constexpr int kCallTimeoutMs = 2000;

int not_running(const char* why) {
  std::fprintf(stderr, "orlimo: Orlimo is not running (%s); start it first, then ask again.\n", why);
  return exit_not_running;
}

}  // namespace

int run_show_card() {
  GErrorOut error;
  const GObjectPtr<GDBusConnection> bus(adopt, g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return not_running("no session bus");
  const std::string app_id(config::app_id), path(config::bus_path), action(config::show_card_action);
  // GApplication's own action interface: no interface of ours to keep, and no auto-start, so a stopped
  // Orlimo is reported instead of started by the call.
  GErrorOut call_error;
  const GVariantPtr reply(
      adopt, g_dbus_connection_call_sync(bus.get(), app_id.c_str(), path.c_str(), "org.gtk.Actions", "Activate",
                                         g_variant_new("(sava{sv})", action.c_str(), nullptr, nullptr), nullptr,
                                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, call_error.out()));
  if (reply) return exit_ok;
  if (call_error && (g_error_matches(call_error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                     g_error_matches(call_error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)))
    return not_running("nothing owns its name on the session bus");
  std::fprintf(stderr, "orlimo: the running Orlimo did not take the request: %s\n",
               call_error ? call_error.get()->message : "no answer");
  return exit_not_running;
}

}  // namespace orlimo
