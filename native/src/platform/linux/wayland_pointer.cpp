#include "platform/linux/wayland_pointer.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "layer-shell-client.h"
#include "lib/handles/fd.h"

namespace orlimo {

namespace {

using Clock = std::chrono::steady_clock;

// The layer above every window, panels included; anchored to all four edges with no size, the compositor
// makes the surface as large as the output.
constexpr std::uint32_t kOverlayLayer = 3;
constexpr std::uint32_t kAllEdges = 1 | 2 | 4 | 8;
// -1: laid over the panels' reserved areas too, so the pointer is found over a panel as well.
constexpr std::int32_t kOverPanels = -1;
constexpr std::uint32_t kNoKeyboard = 0;

// Every object of one probe, destroyed with it in the reverse order of making.
struct Probe {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  zwlr_layer_shell_v1* shell = nullptr;
  wl_pointer* pointer = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wl_buffer* buffer = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool configured = false;
  bool closed = false;
  std::optional<PointerPos> entered;

  ~Probe() {
    if (buffer) wl_buffer_destroy(buffer);
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
    if (pointer) wl_pointer_destroy(pointer);
    // Bound at version 1, whose shell has no destroy request: only the proxy goes.
    if (shell) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
    if (seat) wl_seat_destroy(seat);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* p = static_cast<Probe*>(data);
  auto bind = [&](const wl_interface* iface) { return wl_registry_bind(registry, name, iface, 1); };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !p->compositor)
    p->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !p->shm)
    p->shm = static_cast<wl_shm*>(bind(&wl_shm_interface));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !p->seat)
    p->seat = static_cast<wl_seat*>(bind(&wl_seat_interface));
  else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !p->shell)
    p->shell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface));
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
  auto* p = static_cast<Probe*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  p->width = w;
  p->height = h;
  p->configured = true;
}

void on_closed(void* data, zwlr_layer_surface_v1*) { static_cast<Probe*>(data)->closed = true; }
const zwlr_layer_surface_v1_listener layer_listener{on_configure, on_closed};

void on_enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  auto* p = static_cast<Probe*>(data);
  if (surface == p->surface) p->entered = PointerPos{wl_fixed_to_double(x), wl_fixed_to_double(y)};
}
void on_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void on_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
// A version 1 seat sends no events beyond these.
const wl_pointer_listener pointer_listener{on_enter, on_leave, on_motion, on_button, on_axis, {}, {}, {}, {}, {}};

std::unique_ptr<Probe> connect() {
  if (!std::getenv("WAYLAND_DISPLAY")) return nullptr;
  auto p = std::make_unique<Probe>();
  p->display = wl_display_connect(nullptr);
  if (!p->display) return nullptr;
  p->registry = wl_display_get_registry(p->display);
  wl_registry_add_listener(p->registry, &registry_listener, p.get());
  if (wl_display_roundtrip(p->display) < 0) return nullptr;
  return p;
}

// Handles the compositor's events until `done` holds or the deadline passes; false when the connection
// failed.
template <typename Done>
bool dispatch_until(wl_display* d, Clock::time_point deadline, Done done) {
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return true;
    while (wl_display_prepare_read(d) != 0) {
      if (wl_display_dispatch_pending(d) < 0) return false;
    }
    if (wl_display_flush(d) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(d);
      return false;
    }
    pollfd pfd{wl_display_get_fd(d), POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) > 0) {
      if (wl_display_read_events(d) < 0) return false;
    } else {
      wl_display_cancel_read(d);
    }
    if (wl_display_dispatch_pending(d) < 0) return false;
  }
  return true;
}

// A transparent buffer the size of the surface: zero bytes are transparent black in ARGB8888, and a
// fresh shared-memory file is all zeros without being written.
wl_buffer* transparent_buffer(Probe& p) {
  const std::size_t stride = std::size_t{p.width} * 4;
  const std::size_t size = stride * p.height;
  UniqueFd fd(::memfd_create("orlimo-pointer", MFD_CLOEXEC));
  if (fd.get() < 0 || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
  wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd.get(), static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height),
                                static_cast<std::int32_t>(stride), WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  return buffer;
}

}  // namespace

std::optional<PointerPos> probe_wayland_pointer(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  auto p = connect();
  if (!p || !p->compositor || !p->shm || !p->seat || !p->shell) return std::nullopt;
  p->pointer = wl_seat_get_pointer(p->seat);
  wl_pointer_add_listener(p->pointer, &pointer_listener, p.get());
  p->surface = wl_compositor_create_surface(p->compositor);
  p->layer = zwlr_layer_shell_v1_get_layer_surface(p->shell, p->surface, nullptr, kOverlayLayer, "orlimo-pointer");
  zwlr_layer_surface_v1_add_listener(p->layer, &layer_listener, p.get());
  zwlr_layer_surface_v1_set_anchor(p->layer, kAllEdges);
  zwlr_layer_surface_v1_set_exclusive_zone(p->layer, kOverPanels);
  zwlr_layer_surface_v1_set_keyboard_interactivity(p->layer, kNoKeyboard);
  wl_surface_commit(p->surface);
  if (!dispatch_until(p->display, deadline, [&] { return p->configured || p->closed; })) return std::nullopt;
  if (!p->configured || p->closed || p->width == 0 || p->height == 0) return std::nullopt;
  p->buffer = transparent_buffer(*p);
  if (!p->buffer) return std::nullopt;
  wl_surface_attach(p->surface, p->buffer, 0, 0);
  wl_surface_commit(p->surface);
  if (!dispatch_until(p->display, deadline, [&] { return p->entered.has_value() || p->closed; })) return std::nullopt;
  return p->entered;
}

bool wayland_layer_shell_offered() {
  auto p = connect();
  return p && p->shell;
}

}  // namespace orlimo
