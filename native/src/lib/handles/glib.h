// Owners for GLib and GObject handles: each releases its handle with the matching free function.
#pragma once

#include <glib-object.h>

#include <memory>

namespace orlimo {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
/// Holds one reference to a GObject (a WebKit, GIO or GTK object).
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GBytesUnref {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
/// A string allocated by GLib.
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace orlimo
