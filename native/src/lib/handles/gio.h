// Owners for what GIO's D-Bus API hands out: parsed introspection data, and the numeric ids of an
// exported object, an owned bus name and a watched bus name, each given back when its owner goes.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace orlimo {

struct DBusNodeInfoUnref {
  void operator()(GDBusNodeInfo* n) const { g_dbus_node_info_unref(n); }
};
using DBusNodeInfoPtr = std::unique_ptr<GDBusNodeInfo, DBusNodeInfoUnref>;

/// A non-zero id from GIO, released with `Release` when the owner goes. Move-only.
template <auto Release>
class DBusId {
 public:
  DBusId() = default;
  explicit DBusId(guint id) : id_(id) {}
  DBusId(const DBusId&) = delete;
  DBusId& operator=(const DBusId&) = delete;
  DBusId(DBusId&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  DBusId& operator=(DBusId&& o) noexcept {
    std::swap(id_, o.id_);
    return *this;
  }
  ~DBusId() {
    if (id_) Release(id_);
  }
  guint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

using BusNameOwnership = DBusId<g_bus_unown_name>;
using BusNameWatch = DBusId<g_bus_unwatch_name>;

/// An object exported on a connection; unregistered (and the connection released) with its owner.
class ObjectRegistration {
 public:
  ObjectRegistration() = default;
  ObjectRegistration(GDBusConnection* connection, guint id)
      : connection_(connection ? G_DBUS_CONNECTION(g_object_ref(connection)) : nullptr), id_(id) {}
  ObjectRegistration(const ObjectRegistration&) = delete;
  ObjectRegistration& operator=(const ObjectRegistration&) = delete;
  ObjectRegistration(ObjectRegistration&& o) noexcept
      : connection_(std::exchange(o.connection_, nullptr)), id_(std::exchange(o.id_, 0)) {}
  ObjectRegistration& operator=(ObjectRegistration&& o) noexcept {
    std::swap(connection_, o.connection_);
    std::swap(id_, o.id_);
    return *this;
  }
  ~ObjectRegistration() {
    if (connection_ && id_) g_dbus_connection_unregister_object(connection_, id_);
    if (connection_) g_object_unref(connection_);
  }
  explicit operator bool() const { return id_ != 0; }

 private:
  GDBusConnection* connection_ = nullptr;
  guint id_ = 0;
};

}  // namespace orlimo
