// Owners for GLib and GObject handles. Each releases its handle with the matching free function, so no
// function ends with a bare unref.
//
// Ownership policy, made explicit at the point a handle is taken:
//   GObjectPtr<T> p(adopt, x)   takes over a reference the caller already owns (`*_new`, `*_finish`)
//   GObjectPtr<T> p(add_ref, x) takes a reference of its own on an object someone else owns
//   GVariantPtr v = sink_variant(x) sinks a floating variant (a builder's result) so it is freed even
//                               when the callee only borrows it
//   GErrorOut err; f(..., err.out()); if (err) …   an error out-parameter that frees itself
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace orlimo {

struct AdoptRef {};
struct AddRef {};
inline constexpr AdoptRef adopt{};
inline constexpr AddRef add_ref{};

/// A counted reference released through `Unref`, taken with an explicit adopt or add_ref policy.
template <class T, auto Ref, auto Unref>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(AdoptRef, T* p) : p_(p) {}
  RefPtr(AddRef, T* p) : p_(p ? static_cast<T*>(Ref(p)) : nullptr) {}
  RefPtr(const RefPtr& o) : RefPtr(add_ref, o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~RefPtr() {
    if (p_) Unref(p_);
  }

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  /// Gives the reference up to a callee that takes ownership.
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

inline gpointer gobject_ref(gpointer p) { return g_object_ref(p); }
inline void gobject_unref(gpointer p) { g_object_unref(p); }

/// One reference to a GObject (a WebKit, GIO, GDK or GTK object).
template <class T>
using GObjectPtr = RefPtr<T, gobject_ref, gobject_unref>;

inline GVariant* variant_ref(GVariant* v) { return g_variant_ref(v); }
inline void variant_unref(GVariant* v) { g_variant_unref(v); }
using GVariantPtr = RefPtr<GVariant, variant_ref, variant_unref>;

/// Owns `v` whether it is floating (sunk here) or a full reference.
inline GVariantPtr sink_variant(GVariant* v) { return GVariantPtr(adopt, v ? g_variant_ref_sink(v) : nullptr); }

struct GBytesUnref {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

/// A `GError**` out-parameter that frees what it receives.
class GErrorOut {
 public:
  GErrorOut() = default;
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  ~GErrorOut() {
    if (e_) g_error_free(e_);
  }
  GError** out() { return &e_; }
  GError* get() const { return e_; }
  explicit operator bool() const { return e_ != nullptr; }

 private:
  GError* e_ = nullptr;
};

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
/// A string allocated by GLib.
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace orlimo
