#include "lib/app/single_instance.h"

#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "lib/handles/glib.h"

namespace orlimo {

namespace {

// A copy that is alive answers a ping at once from its bus thread, whatever its main loop is doing.
constexpr int ping_timeout_ms = 1000;
// A killed process releases its name once the kernel has closed its sockets, well within this.
constexpr auto release_wait = std::chrono::seconds(4);
constexpr unsigned poll_us = 50000;

GVariantPtr bus_call(GDBusConnection* bus, const char* dest, const char* path, const char* iface, const char* method,
                     GVariant* args, int timeout_ms) {
  GErrorOut error;
  return GVariantPtr(
      adopt, g_dbus_connection_call_sync(bus, dest, path, iface, method, args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                         timeout_ms, nullptr, error.out()));
}

std::optional<std::string> owner_of(GDBusConnection* bus, const std::string& name) {
  const GVariantPtr reply = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetNameOwner", g_variant_new("(s)", name.c_str()), -1);
  if (!reply) return std::nullopt;  // no owner
  const gchar* owner = nullptr;
  g_variant_get(reply.get(), "(&s)", &owner);
  return std::string(owner);
}

}  // namespace

void wait_for_stale_instance(const std::string& name) {
  GErrorOut error;
  const GObjectPtr<GDBusConnection> bus(adopt, g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return;  // no session bus: GApplication runs without single instance, as it would anyway
  const auto owner = owner_of(bus.get(), name);
  if (!owner) return;
  if (bus_call(bus.get(), owner->c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, ping_timeout_ms)) return;

  std::fprintf(stderr, "Orlimo: the previous instance does not answer; waiting for it to end.\n");
  const auto deadline = std::chrono::steady_clock::now() + release_wait;
  while (owner_of(bus.get(), name) == owner && std::chrono::steady_clock::now() < deadline) g_usleep(poll_us);
}

}  // namespace orlimo
