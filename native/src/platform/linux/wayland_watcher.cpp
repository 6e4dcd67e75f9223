#include "platform/linux/wayland_watcher.h"

#include <pthread.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/handles/xcb.h"

#include "lib/rules/selection_gesture.h"
#include "platform/linux/selection_connection.h"
#include "platform/linux/wayland_pointer.h"
#include "platform/linux/wayland_selection.h"

namespace orlimo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSettle = std::chrono::milliseconds(kWaylandSettleMs);
constexpr auto kReadTimeout = std::chrono::milliseconds(300);
// A button still held in another window keeps the pointer from entering the probe's surface at all, and
// then X's last known pointer has to do, once the probe has given up.
constexpr auto kProbeTimeout = kPointerProbeTimeout;
constexpr auto kForever = std::chrono::milliseconds(-1);

std::atomic<bool> running{false};

// The last forced read (the shortcut, `--show-card`): the card it showed stands for that selection, so
// the same selection settling just after it (the settle time is long enough to press the shortcut in)
// does not turn the card into a pill.
struct ForcedRead {
  std::mutex lock;
  std::string text;
  Clock::time_point at;
};
ForcedRead& forced_read() {
  static auto* f = new ForcedRead;  // read by the watcher thread until the process ends
  return *f;
}
// The forced read may read the new selection just before this thread counts its change.
constexpr auto kForcedReadSlack = std::chrono::milliseconds(100);
std::atomic<bool> pointer_known{false};

// X PRIMARY under XWayland. The compositor copies an X application's selection into the Wayland one just
// after the X application takes PRIMARY; that copy is the X watcher's to show (it has the release and the
// pointer). It is told when the Wayland selection has settled: an X application took PRIMARY since the
// last copy was told, still holds it (not the compositor's window manager, which serves Wayland
// selections to X) and holds the same text. Deciding then, after a round trip to the X server, leaves
// nothing to the order in which the two servers' events arrive (a Wayland selection's end may come after
// the X application's take). The owner alone would not do: the window manager takes PRIMARY for a Wayland
// application only once the focus enters an X window, so an X application may still own it long after a
// Wayland one has selected; nor the text alone: the same text may be selected again in a Wayland one.
class XSide {
 public:
  static std::optional<XSide> open() {
    auto c = open_selection_connection();
    if (!c) return std::nullopt;
    xcb_connection_t* conn = c->connection.get();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_xfixes_id);
    if (!ext || !ext->present) return std::nullopt;
    XcbPtr<xcb_xfixes_query_version_reply_t> version{
        xcb_xfixes_query_version_reply(conn, xcb_xfixes_query_version(conn, 5, 0), nullptr)};
    if (!version) return std::nullopt;
    xcb_xfixes_select_selection_input(conn, c->window, XCB_ATOM_PRIMARY,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(conn);
    return XSide(std::move(*c), ext->first_event);
  }

  int fd() const { return xcb_get_file_descriptor(c_.connection.get()); }
  bool alive() const { return !xcb_connection_has_error(c_.connection.get()); }

  // Handles the owner changes that have come.
  void drain() {
    while (XcbPtr<xcb_generic_event_t> ev{xcb_poll_for_event(c_.connection.get())}) handle(ev.get());
  }

  // The text of the X application that took PRIMARY last, while it still holds it and its copy has not
  // been told; none otherwise, or when the owner does not answer or holds more than the bounds allow.
  // Asked before the Wayland side is read: an owner that quits in between leaves the Wayland copy
  // unreadable too, rather than a copy that no longer has an X owner to tell it by.
  std::optional<std::string> latest_take() {
    const std::uint32_t owner = selection_owner(XCB_ATOM_PRIMARY);
    drain();  // what came before the answer
    if (taken_by_ == 0 || owner != taken_by_) return std::nullopt;
    std::vector<XcbPtr<xcb_generic_event_t>> others;
    auto text = read_primary(c_, &others);
    for (const auto& ev : others) handle(ev.get());
    return text;
  }

  // The latest take's copy has been told; it counts once.
  void told() { taken_by_ = 0; }

 private:
  XSide(SelectionConnection c, std::uint8_t first_event) : c_(std::move(c)), first_event_(first_event) {}

  void handle(const xcb_generic_event_t* ev) {
    if ((ev->response_type & 0x7F) != first_event_ + XCB_XFIXES_SELECTION_NOTIFY) return;
    const auto* sn = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(ev);
    if (made_in_x_app(sn->owner, foreign())) taken_by_ = sn->owner;
  }

  ForeignOwners foreign() {
    ForeignOwners f;
    f.resource_mask = xcb_get_setup(c_.connection.get())->resource_id_mask;
    f.window_manager = selection_owner(c_.wm_s0_atom);
    return f;
  }

  std::uint32_t selection_owner(xcb_atom_t selection) {
    xcb_connection_t* conn = c_.connection.get();
    XcbPtr<xcb_get_selection_owner_reply_t> r{
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr)};
    return r ? r->owner : 0;
  }

  SelectionConnection c_;
  std::uint8_t first_event_ = 0;
  std::uint32_t taken_by_ = 0;  // the X application that took PRIMARY last, until its copy is told
};

// The Wayland selection, as the compositor's events have told so far.
struct Watch {
  DataControlConnection dc;
  std::optional<XSide> x;
  std::uint64_t seen = 0;
  Clock::time_point changed_at;

  // Waits for events (at most `timeout`, or with no end); false when the compositor connection failed.
  bool wait(std::chrono::milliseconds timeout) {
    if (!dc.dispatch(timeout, x ? x->fd() : -1)) return false;
    if (x) {
      x->drain();
      // A lost X server leaves the Wayland side running; every selection is then a Wayland one.
      if (!x->alive()) x.reset();
    }
    return true;
  }

  // Whether a new selection came since the last call.
  bool changed() {
    if (dc.primary_changes() == seen) return false;
    seen = dc.primary_changes();
    changed_at = Clock::now();
    return true;
  }

  bool forced_since_changed(const std::string& text) const {
    ForcedRead& f = forced_read();
    const std::lock_guard g(f.lock);
    return f.text == text && f.at + kForcedReadSlack >= changed_at;
  }
};

// Whether the compositor offers the layer shell that finds the pointer (asked once, at the start).
bool layer_shell_offered() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return false;
  bool found = false;
  wl_registry* registry = wl_display_get_registry(d);
  const wl_registry_listener listener{
      [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
        if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry_add_listener(registry, &listener, &found);
  wl_display_roundtrip(d);
  wl_registry_destroy(registry);
  wl_display_disconnect(d);
  return found;
}

enum class Quiet { settled, changed, lost };

// Waits for the settle time to pass with no new primary selection.
Quiet wait_quiet(Watch& w) {
  const auto deadline = Clock::now() + kSettle;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Quiet::settled;
    if (!w.wait(left)) return Quiet::lost;
    if (w.changed()) return Quiet::changed;
  }
}

void show(Watch& w, const SelectionSink& sink) {
  const auto x_text = w.x ? w.x->latest_take() : std::nullopt;
  auto text = w.dc.read_primary(kReadTimeout);
  if (!text || w.forced_since_changed(*text)) return;
  if (x_text == text) {
    w.x->told();
    return;
  }
  std::optional<PointerPos> p;
  if (auto at = wayland_pointer_position(kProbeTimeout)) {
    p = PointerPos{at->x, at->y};
    pointer_known = true;
  } else {
    auto x = open_selection_connection();
    p = x ? query_pointer(*x) : PointerPos{100, 100};
  }
  const CardState card = sink.card_state();
  sink.send_selection(SelectionPayload{std::move(*text), selection_anchor(p->x, p->y, card.scale), false, false, {}});
}

}  // namespace

void run_wayland_watcher(const SelectionSink& sink) {
  pthread_setname_np(pthread_self(), kWaylandWatcherThreadName);
  auto dc = DataControlConnection::open();
  if (!dc) return;
  pointer_known = layer_shell_offered();
  const std::uint64_t seen = dc->primary_changes();
  Watch w{std::move(*dc), XSide::open(), seen, Clock::now()};
  running = true;
  for (;;) {
    if (!w.wait(kForever)) break;
    if (!w.changed()) continue;
    Quiet q = Quiet::changed;
    while (q == Quiet::changed) q = wait_quiet(w);
    if (q == Quiet::lost) break;
    show(w, sink);
  }
  running = false;
}

void note_forced_read(const std::string& text) {
  ForcedRead& f = forced_read();
  const std::lock_guard g(f.lock);
  f.text = text;
  f.at = Clock::now();
}

bool wayland_watcher_running() { return running; }

bool wayland_pointer_known() { return pointer_known; }

}  // namespace orlimo
