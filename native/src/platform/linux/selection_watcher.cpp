#include "platform/linux/selection_watcher.h"

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include "lib/rules/selection_gesture.h"
#include "lib/rules/selection_text.h"
#include "platform/linux/selection_connection.h"
#include "platform/linux/selection_source.h"
#include "platform/linux/wayland_pointer.h"
#include "platform/linux/wayland_selection.h"
#include "platform/linux/wayland_watcher.h"

namespace orlimo {

namespace {

// Lets the application that made the selection finish claiming PRIMARY before it is asked for the
// text; some terminals set the owner only after the release.
constexpr auto kReadDelay = std::chrono::milliseconds(kOwnerAtReleaseMs);
// The primary button: the only one that reads or dismisses.
constexpr std::uint32_t kButton = 1;

using Clock = std::chrono::steady_clock;

enum class XEventKind { owner_change, button_press, button_release, ping, other };

// What the handlers need of one event: the button of a press or release, the window a ping asks to be
// answered at; the server time of a button event; and an owner change as it came.
struct XEventFacts {
  XEventKind kind = XEventKind::other;
  std::uint32_t detail = 0;
  std::uint32_t time = 0;
  xcb_atom_t selection = XCB_ATOM_NONE;
  OwnerChange change;
};

XEventFacts facts_of(XEventKind kind, std::uint32_t detail = 0, std::uint32_t time = 0) {
  XEventFacts f;
  f.kind = kind;
  f.detail = detail;
  f.time = time;
  return f;
}

struct Extensions {
  std::uint8_t xfixes_first_event = 0;
  std::uint8_t xinput_opcode = 0;
};

// Both extensions must be there and answer their version query; the version in the answer is not
// examined (any server that answers XFixes 5.0 and XI 2.2 queries has what is used here).
std::optional<Extensions> check_extensions(xcb_connection_t* conn) {
  xcb_prefetch_extension_data(conn, &xcb_xfixes_id);
  xcb_prefetch_extension_data(conn, &xcb_input_id);
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(conn, &xcb_xfixes_id);
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(conn, &xcb_input_id);
  if (!xfixes || !xfixes->present || !xinput || !xinput->present) return std::nullopt;

  const auto fixes_cookie = xcb_xfixes_query_version(conn, 5, 0);
  const auto input_cookie = xcb_input_xi_query_version(conn, 2, 2);
  XcbPtr<xcb_xfixes_query_version_reply_t> fixes{xcb_xfixes_query_version_reply(conn, fixes_cookie, nullptr)};
  XcbPtr<xcb_input_xi_query_version_reply_t> input{xcb_input_xi_query_version_reply(conn, input_cookie, nullptr)};
  if (!fixes || !input) return std::nullopt;
  return Extensions{xfixes->first_event, xinput->major_opcode};
}

bool subscribe(const SelectionConnection& c) {
  xcb_connection_t* conn = c.connection.get();
  const auto owner = xcb_xfixes_select_selection_input_checked(conn, c.window, XCB_ATOM_PRIMARY,
                                                               XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
  // The window manager's selection: its owner takes PRIMARY for Wayland applications under XWayland.
  xcb_xfixes_select_selection_input(conn, c.window, c.wm_s0_atom,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  // Master devices only: selecting every device as well would deliver each button twice, once from the
  // physical device and once from its master.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
  const auto buttons = xcb_input_xi_select_events_checked(conn, c.root, 1, &mask.head);
  XcbPtr<xcb_generic_error_t> owner_err{xcb_request_check(conn, owner)};
  XcbPtr<xcb_generic_error_t> buttons_err{xcb_request_check(conn, buttons)};
  return !owner_err && !buttons_err;
}

// Names the watcher's window and its process, so that a client can tell it from other windows and ping
// it (on_ping). Sent before the subscription's checked requests, which flush it.
void name_window(const SelectionConnection& c) {
  xcb_connection_t* conn = c.connection.get();
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, c.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      std::strlen(kWatcherThreadName), kWatcherThreadName);
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, c.window, c.pid_atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
}

XEventFacts classify(const xcb_generic_event_t* ev, const Extensions& ext, xcb_atom_t ping) {
  const std::uint8_t code = ev->response_type & 0x7F;
  if (code == ext.xfixes_first_event + XCB_XFIXES_SELECTION_NOTIFY) {
    const auto* sn = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(ev);
    XEventFacts f = facts_of(XEventKind::owner_change);
    f.selection = sn->selection;
    // A client that went away or whose window was destroyed left the selection without owner.
    const bool gone = sn->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
    f.change = {gone ? 0 : sn->owner, sn->timestamp, sn->selection_timestamp};
    return f;
  }
  if (code == XCB_CLIENT_MESSAGE) {
    const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(ev);
    if (cm->type == ping && cm->format == 32) return facts_of(XEventKind::ping, cm->data.data32[0]);
    return {};
  }
  if (code != XCB_GE_GENERIC) return {};
  const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
  if (ge->extension != ext.xinput_opcode) return {};
  // Press and release share one layout.
  const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(ev);
  if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) return facts_of(XEventKind::button_press, raw->detail, raw->time);
  if (ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE)
    return facts_of(XEventKind::button_release, raw->detail, raw->time);
  return {};
}

// The client owning WM_S0 now, or 0.
std::uint32_t window_manager_owner(const SelectionConnection& c) {
  xcb_connection_t* conn = c.connection.get();
  XcbPtr<xcb_get_selection_owner_reply_t> r{
      xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, c.wm_s0_atom), nullptr)};
  return r ? r->owner : 0;
}

// Alt counts as held when it was down at the release that made the selection; a forced read needs none.
SelectionPayload payload_for(SelectionConnection& c, std::string text, PointerPos p, double scale, bool force) {
  return SelectionPayload{std::move(text), selection_anchor(p.x, p.y, scale), force, !force && alt_held(p.modifiers),
                          selection_app(c)};
}

class Watcher {
 public:
  Watcher(SelectionConnection c, Extensions ext, const SelectionSink& sink) : c_(std::move(c)), ext_(ext), sink_(sink) {
    foreign_.resource_mask = xcb_get_setup(c_.connection.get())->resource_id_mask;
    foreign_.window_manager = window_manager_owner(c_);
  }

  void run() {
    for (;;) {
      selection_changed_ = false;
      gesture_ = {};
      if (!wait_for_release()) return;
      read_selection();
    }
  }

 private:
  enum class Next { keep_waiting, read };
  using Handler = Next (Watcher::*)(const XEventFacts& facts);

  static const std::array<std::pair<XEventKind, Handler>, 4> kHandlers;

  // Blocks in the X event wait (no time-out, so no wake-ups while idle) until a release of button 1
  // follows a change of PRIMARY's owner. False when the connection is gone.
  bool wait_for_release() {
    for (;;) {
      XcbPtr<xcb_generic_event_t> ev = next_event();
      if (!ev) return false;
      const XEventFacts facts = classify(ev.get(), ext_, c_.ping_atom);
      for (const auto& [k, handler] : kHandlers) {
        if (k == facts.kind && (this->*handler)(facts) == Next::read) return true;
      }
    }
  }

  // Events that came in during the last read first, then the server's.
  XcbPtr<xcb_generic_event_t> next_event() {
    if (pending_at_ < pending_.size()) return std::move(pending_[pending_at_++]);
    pending_.clear();
    pending_at_ = 0;
    return XcbPtr<xcb_generic_event_t>{xcb_wait_for_event(c_.connection.get())};
  }

  Next on_owner_change(const XEventFacts& f) {
    if (f.selection == c_.wm_s0_atom) {
      foreign_.window_manager = f.change.owner;
      return Next::keep_waiting;
    }
    foreign_.own = sink_.own_window ? sink_.own_window() : 0;
    switch (judge_owner_change(f.change, gesture_, foreign_)) {
      case OwnerVerdict::clear:
        selection_changed_ = false;
        return Next::keep_waiting;
      case OwnerVerdict::none:
        return Next::keep_waiting;
      case OwnerVerdict::mark:
        selection_changed_ = true;
        return Next::keep_waiting;
      case OwnerVerdict::read_now:
        return Next::read;
    }
    return Next::keep_waiting;
  }

  Next on_press(const XEventFacts& f) {
    if (f.detail != kButton) return Next::keep_waiting;
    // Only a change after this press counts for the release that ends it.
    gesture_ = {f.time, std::nullopt};
    selection_changed_ = false;
    released_at_.reset();
    // Most presses happen with no card shown: those cost no round trip to the server.
    const CardState card = sink_.card_state();
    if (!card.visible) return Next::keep_waiting;
    const PointerPos p = query_pointer(c_);
    if (!pointer_in_card(card, p.x, p.y)) sink_.send_dismiss();
    return Next::keep_waiting;
  }

  Next on_release(const XEventFacts& f) {
    if (f.detail != kButton || !gesture_.press) return Next::keep_waiting;
    gesture_.release = f.time;
    released_at_ = Clock::now();
    return selection_changed_ ? Next::read : Next::keep_waiting;
  }

  // Answers at once and goes on waiting: the answer says only that this event's turn has come.
  Next on_ping(const XEventFacts& f) {
    const std::uint32_t reply_to = f.detail;
    xcb_client_message_event_t answer{};
    answer.response_type = XCB_CLIENT_MESSAGE;
    answer.format = 32;
    answer.window = reply_to;
    answer.type = c_.ping_atom;
    answer.data.data32[0] = c_.window;
    // No event mask: the answer goes to the client that made `reply_to`. A window that is gone gives an
    // error event, which the table drops.
    xcb_send_event(c_.connection.get(), 0, reply_to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
    xcb_flush(c_.connection.get());
    return Next::keep_waiting;
  }

  void read_selection() {
    const PointerPos p = query_pointer(c_);
    const CardState card = sink_.card_state();
    // Text selected inside the card itself is not a new selection to show.
    if (pointer_in_card(card, p.x, p.y)) return;
    // The pause counts from the release, also when the owner change came after it.
    std::this_thread::sleep_until(*released_at_ + kReadDelay);
    // Kept, not dropped: a press during the read starts the next gesture.
    if (auto text = read_primary(c_, &pending_))
      sink_.send_selection(payload_for(c_, std::move(*text), p, card.scale, false));
  }

  SelectionConnection c_;
  Extensions ext_;
  const SelectionSink& sink_;
  bool selection_changed_ = false;
  // The press of button 1 this cycle's release ends, and that release, in server time.
  Gesture gesture_;
  ForeignOwners foreign_;
  // The last release of button 1 in this cycle on this process's clock, for the pause before reading.
  std::optional<Clock::time_point> released_at_;
  std::vector<XcbPtr<xcb_generic_event_t>> pending_;
  std::size_t pending_at_ = 0;
};

// Everything not in the table (other events, PropertyNotify of our own window) is dropped.
const std::array<std::pair<XEventKind, Watcher::Handler>, 4> Watcher::kHandlers{{
    {XEventKind::owner_change, &Watcher::on_owner_change},
    {XEventKind::button_press, &Watcher::on_press},
    {XEventKind::button_release, &Watcher::on_release},
    {XEventKind::ping, &Watcher::on_ping},
}};

}  // namespace

void run_selection_watcher(const SelectionSink& sink) {
  // Named so that profilers and the idle benchmark can find this thread among the process's tasks.
  pthread_setname_np(pthread_self(), kWatcherThreadName);
  auto c = open_selection_connection();
  if (!c) return;
  const auto ext = check_extensions(c->connection.get());
  if (!ext) return;
  name_window(*c);
  if (!subscribe(*c)) return;
  Watcher(std::move(*c), *ext, sink).run();
}

void forced_selection(const SelectionSink& sink) {
  pthread_setname_np(pthread_self(), kForcedThreadName);
  auto c = open_selection_connection();
  if (!c) return;
  // Where the compositor offers data-control, the selection is read at its source: there X reads are
  // refused while a Wayland window has the focus, and the Wayland selection holds X ones too.
  auto text = read_wayland_primary();
  if (!text) text = read_primary(*c);
  if (!text) return;
  note_forced_read(*text);
  PointerPos p = query_pointer(*c);
  // X knows the pointer only while it is over an X window; a compositor with layer-shell says where it is
  // over a Wayland window too.
  if (const auto w = wayland_pointer_position()) p = {w->x, w->y};
  sink.send_selection(payload_for(*c, std::move(*text), p, sink.card_state().scale, true));
}

}  // namespace orlimo
