/*
 * Finds where the pointer is in the compositor's layout by briefly mapping a transparent overlay
 * surface over one output on a private Wayland connection. Each listener callback writes into one
 * Probe record passed as user data: the registry fills in the globals, output geometry gives each
 * output's origin, configure gives the surface size, surface enter gives the output and pointer
 * enter gives the surface-local point. The steps run in a fixed order: a roundtrip for the
 * globals, a commit of the bare layer surface, a wait for configure, its ack, a buffer attach and
 * commit, and then a wait for the pointer to enter.
 */
#include "platform/linux/wayland_pointer.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "layer-shell-client.h"
#include "lib/handles/fd.h"

namespace orlimo {

namespace {

using Clock = std::chrono::steady_clock;

// Layer-shell values used: the overlay layer, anchored to all four edges (the compositor then sizes the
// surface to the output).
constexpr std::uint32_t kOverlayLayer = 3;
constexpr std::uint32_t kAllEdges = 1 | 2 | 4 | 8;

// One bound output and its layout origin, which stays 0,0 until the output's geometry event
// arrives.
struct Output {
  wl_output* output;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Everything of one probe; its objects are destroyed with it, the connection last.
struct Probe {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  std::vector<Output> outputs;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wl_buffer* buffer = nullptr;
  // Kept so the configure can be acknowledged before the first buffer is committed.
  std::uint32_t configure_serial = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool configured = false;
  bool closed = false;
  const Output* on = nullptr;     // the output the surface went to
  std::optional<LayoutPoint> at;  // surface-local pointer position at enter

  // Each layer object is destroyed before the surface it wraps, and every bound global before the
  // registry and connection it came from.
  ~Probe() {
    if (buffer) wl_buffer_destroy(buffer);
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
    if (pointer) wl_pointer_destroy(pointer);
    if (seat) wl_seat_destroy(seat);
    for (const Output& o : outputs) wl_output_destroy(o.output);
    if (layer_shell) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_shell));  // version 1 has no destroy
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }
};

void on_output_geometry(void* data, wl_output* output, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                        std::int32_t, const char*, const char*, std::int32_t) {
  // Geometry for an output not in the list is ignored.
  for (Output& o : static_cast<Probe*>(data)->outputs)
    if (o.output == output) o.x = x, o.y = y;
}
void on_output_mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void on_output_done(void*, wl_output*) {}
void on_output_scale(void*, wl_output*, std::int32_t) {}
const wl_output_listener output_listener{on_output_geometry, on_output_mode, on_output_done, on_output_scale};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* p = static_cast<Probe*>(data);
  // Every global is bound at version 1, whatever version the compositor advertises.
  const auto bind = [&](const wl_interface* i) { return wl_registry_bind(registry, name, i, 1); };
  // Only the first global of each kind is taken; later duplicates are ignored.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !p->compositor) {
    p->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !p->shm) {
    p->shm = static_cast<wl_shm*>(bind(&wl_shm_interface));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !p->seat) {
    p->seat = static_cast<wl_seat*>(bind(&wl_seat_interface));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !p->layer_shell) {
    p->layer_shell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    // Every output is bound and kept, since the surface may be placed on any of them; its geometry
    // comes with later events.
    auto* o = static_cast<wl_output*>(bind(&wl_output_interface));
    p->outputs.push_back({o});
    wl_output_add_listener(o, &output_listener, p);
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{on_global, on_global_remove};

// Only the latest configure counts; a zero width or height makes the caller give up.
void on_configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
  auto* p = static_cast<Probe*>(data);
  p->configure_serial = serial;
  p->width = w;
  p->height = h;
  p->configured = true;
}
void on_closed(void* data, zwlr_layer_surface_v1*) { static_cast<Probe*>(data)->closed = true; }
const zwlr_layer_surface_v1_listener layer_listener{on_configure, on_closed};

// Keeps a pointer to the matching list entry; an output that was never bound leaves the previous
// value in place.
void on_surface_enter(void* data, wl_surface*, wl_output* output) {
  auto* p = static_cast<Probe*>(data);
  for (const Output& o : p->outputs)
    if (o.output == output) p->on = &o;
}
void on_surface_leave(void*, wl_surface*, wl_output*) {}
const wl_surface_listener surface_listener{on_surface_enter, on_surface_leave};

void on_pointer_enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  auto* p = static_cast<Probe*>(data);
  // Enter events for any other surface are ignored; the fixed-point coordinates become doubles.
  if (surface == p->surface) p->at = LayoutPoint{wl_fixed_to_double(x), wl_fixed_to_double(y)};
}
void on_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void on_pointer_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_pointer_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
const wl_pointer_listener pointer_listener{on_pointer_enter, on_pointer_leave, on_pointer_motion, on_pointer_button,
                                           on_pointer_axis};

// Handles events until `done` holds, the connection fails or the deadline passes.
template <class Done>
bool dispatch_until(Probe& p, Clock::time_point deadline, Done done) {
  while (!done()) {
    if (p.closed) return false;
    // prepare_read fails while events are already queued, so those are handled first, until the
    // queue is empty and the read can be claimed.
    while (wl_display_prepare_read(p.display) != 0)
      if (wl_display_dispatch_pending(p.display) < 0) return false;
    wl_display_flush(p.display);
    // Rounding up keeps a fraction of a millisecond as a 1 ms wait instead of 0, so the last
    // sliver of time still polls rather than giving up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      // A claimed read has to be cancelled before returning, or the display's read lock stays
      // held.
      wl_display_cancel_read(p.display);
      return false;
    }
    pollfd fd{wl_display_get_fd(p.display), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left)) > 0) {
      if (wl_display_read_events(p.display) < 0) return false;
    } else {
      // A timeout or a poll error gives up the claimed read; queued events are still dispatched
      // below, and the loop re-checks the deadline.
      wl_display_cancel_read(p.display);
    }
    if (wl_display_dispatch_pending(p.display) < 0) return false;
  }
  return true;
}

// A fully transparent buffer of the surface's size: its pages are never written, so it costs nothing
// but address space.
wl_buffer* transparent_buffer(Probe& p) {
  // ARGB8888 takes 4 bytes a pixel: a 1920 by 1080 surface has a stride of 7680 and a size of
  // 8294400 bytes.
  const std::size_t stride = std::size_t{p.width} * 4;
  const std::size_t size = stride * p.height;
  UniqueFd fd(::memfd_create("orlimo-pointer-probe", MFD_CLOEXEC));
  // The memfd grows with zero-filled pages, and zero ARGB pixels are fully transparent.
  if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
  wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd.get(), static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height),
                                static_cast<std::int32_t>(stride), WL_SHM_FORMAT_ARGB8888);
  // Buffers made from a pool outlive the pool, so it can go at once.
  wl_shm_pool_destroy(pool);
  return buffer;
}

}  // namespace

std::optional<LayoutPoint> wayland_pointer_position(std::chrono::milliseconds timeout) {
  // Without WAYLAND_DISPLAY no connection is attempted.
  if (!std::getenv("WAYLAND_DISPLAY")) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  Probe p;
  p.display = wl_display_connect(nullptr);
  if (!p.display) return std::nullopt;
  p.registry = wl_display_get_registry(p.display);
  wl_registry_add_listener(p.registry, &registry_listener, &p);
  // The roundtrip delivers the globals; without all four of these the probe cannot run.
  if (wl_display_roundtrip(p.display) < 0 || !p.compositor || !p.shm || !p.seat || !p.layer_shell) return std::nullopt;
  p.pointer = wl_seat_get_pointer(p.seat);
  wl_pointer_add_listener(p.pointer, &pointer_listener, &p);
  p.surface = wl_compositor_create_surface(p.compositor);
  wl_surface_add_listener(p.surface, &surface_listener, &p);
  // With no output given, the compositor picks one, and the surface enter event tells which.
  p.layer = zwlr_layer_shell_v1_get_layer_surface(p.layer_shell, p.surface, nullptr, kOverlayLayer, "orlimo-pointer");
  zwlr_layer_surface_v1_add_listener(p.layer, &layer_listener, &p);
  zwlr_layer_surface_v1_set_anchor(p.layer, kAllEdges);
  // An exclusive zone of -1 keeps other surfaces' reserved areas from shrinking the surface, so it
  // spans the whole output.
  zwlr_layer_surface_v1_set_exclusive_zone(p.layer, -1);
  wl_surface_commit(p.surface);
  if (!dispatch_until(p, deadline, [&] { return p.configured; }) || p.width == 0 || p.height == 0) return std::nullopt;
  // The configure is acknowledged before the buffer is attached, as layer-shell requires.
  zwlr_layer_surface_v1_ack_configure(p.layer, p.configure_serial);
  p.buffer = transparent_buffer(p);
  if (!p.buffer) return std::nullopt;
  wl_surface_attach(p.surface, p.buffer, 0, 0);
  wl_surface_commit(p.surface);
  // The compositor tells the surface where the pointer is as soon as it maps under it.
  if (!dispatch_until(p, deadline, [&] { return p.at.has_value(); })) return std::nullopt;
  // Without a surface enter, the output origin is taken as 0,0. An output at 1920,0 with the enter
  // at 10.5,20 gives 1930.5,20.
  const double ox = p.on ? p.on->x : 0;
  const double oy = p.on ? p.on->y : 0;
  return LayoutPoint{ox + p.at->x, oy + p.at->y};
}

}  // namespace orlimo
