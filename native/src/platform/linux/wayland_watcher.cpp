#include "platform/linux/wayland_watcher.h"

#include <pthread.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

#include "lib/rules/selection_gesture.h"
#include "platform/linux/selection_connection.h"
#include "platform/linux/wayland_pointer.h"
#include "platform/linux/wayland_selection.h"

namespace orlimo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSettle = std::chrono::milliseconds(kWaylandSettleMs);
constexpr auto kReadTimeout = std::chrono::milliseconds(300);
// The probe's surface maps within a frame or two; a button still held in another window keeps the
// pointer from entering it at all, and then X's last known pointer has to do.
constexpr auto kProbeTimeout = std::chrono::milliseconds(150);
constexpr auto kForever = std::chrono::milliseconds(-1);

std::atomic<bool> running{false};
std::atomic<bool> pointer_known{false};

enum class Quiet { settled, changed, lost };

// Waits for the settle time to pass with no new primary selection.
Quiet wait_quiet(DataControlConnection& dc, std::uint64_t seen) {
  const auto deadline = Clock::now() + kSettle;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Quiet::settled;
    if (!dc.dispatch(left)) return Quiet::lost;
    if (dc.primary_changes() != seen) return Quiet::changed;
  }
}

std::uint32_t selection_owner(SelectionConnection& x, xcb_atom_t selection) {
  xcb_connection_t* conn = x.connection.get();
  XcbPtr<xcb_get_selection_owner_reply_t> r{
      xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr)};
  return r ? r->owner : 0;
}

// The compositor copies an X application's selection into the Wayland one; that is the X watcher's.
bool made_in_x(std::optional<SelectionConnection>& x) {
  if (!x) return false;
  ForeignOwners foreign;
  foreign.resource_mask = xcb_get_setup(x->connection.get())->resource_id_mask;
  foreign.window_manager = selection_owner(*x, x->wm_s0_atom);
  return made_in_x_app(selection_owner(*x, XCB_ATOM_PRIMARY), foreign);
}

void show(DataControlConnection& dc, std::optional<SelectionConnection>& x, const SelectionSink& sink) {
  if (made_in_x(x)) return;
  auto text = dc.read_primary(kReadTimeout);
  if (!text) return;
  std::optional<PointerPos> p = probe_wayland_pointer(kProbeTimeout);
  if (p) pointer_known = true;
  if (!p) p = x ? query_pointer(*x) : PointerPos{100, 100};
  const CardState card = sink.card_state();
  sink.send_selection(SelectionPayload{std::move(*text), selection_anchor(p->x, p->y, card.scale), false, false, {}});
}

}  // namespace

void run_wayland_watcher(const SelectionSink& sink) {
  pthread_setname_np(pthread_self(), kWaylandWatcherThreadName);
  auto dc = DataControlConnection::open();
  if (!dc) return;
  pointer_known = wayland_layer_shell_offered();
  // Asked only once a selection has settled; no events are selected on it, so it never wakes the thread.
  auto x = open_selection_connection();
  running = true;
  std::uint64_t seen = dc->primary_changes();
  for (;;) {
    if (!dc->dispatch(kForever)) break;
    if (dc->primary_changes() == seen) continue;
    Quiet q = Quiet::changed;
    while (q == Quiet::changed) {
      seen = dc->primary_changes();
      q = wait_quiet(*dc, seen);
    }
    if (q == Quiet::lost) break;
    show(*dc, x, sink);
  }
  running = false;
}

bool wayland_watcher_running() { return running; }

bool wayland_pointer_known() { return pointer_known; }

}  // namespace orlimo
