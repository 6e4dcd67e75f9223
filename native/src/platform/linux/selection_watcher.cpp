#include "platform/linux/selection_watcher.h"

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include "lib/rules/selection_text.h"
#include "platform/linux/selection_connection.h"
#include "platform/linux/selection_source.h"

namespace orlimo {

namespace {

// Lets the application that made the selection finish claiming PRIMARY before it is asked for the
// text; some terminals set the owner only after the release.
constexpr auto kReadDelay = std::chrono::milliseconds(40);
// xterm (and other terminals) claim PRIMARY only once they have seen the release that ends the
// selection, so the server reports the new owner just after the raw release, not before it. An owner
// change this soon after a release of button 1, with no press since, belongs to that release; without
// this, a terminal's selection would wait for the next click.
constexpr auto kLateOwnerSpan = std::chrono::milliseconds(200);
// The primary button: the only one that reads or dismisses.
constexpr std::uint32_t kButton = 1;

using Clock = std::chrono::steady_clock;

enum class XEventKind { owner_change, button_press, button_release, ping, other };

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

// The kind of an event and its one number: the button of a press or release, the window a ping asks
// to be answered at.
std::pair<XEventKind, std::uint32_t> classify(const xcb_generic_event_t* ev, const Extensions& ext, xcb_atom_t ping) {
  const std::uint8_t code = ev->response_type & 0x7F;
  if (code == ext.xfixes_first_event + XCB_XFIXES_SELECTION_NOTIFY) return {XEventKind::owner_change, 0};
  if (code == XCB_CLIENT_MESSAGE) {
    const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(ev);
    if (cm->type == ping && cm->format == 32) return {XEventKind::ping, cm->data.data32[0]};
    return {XEventKind::other, 0};
  }
  if (code != XCB_GE_GENERIC) return {XEventKind::other, 0};
  const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
  if (ge->extension != ext.xinput_opcode) return {XEventKind::other, 0};
  // Press and release share one layout.
  const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(ev);
  if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) return {XEventKind::button_press, raw->detail};
  if (ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) return {XEventKind::button_release, raw->detail};
  return {XEventKind::other, 0};
}

// Alt counts as held when it was down at the release that made the selection; a forced read needs none.
SelectionPayload payload_for(SelectionConnection& c, std::string text, PointerPos p, double scale, bool force) {
  return SelectionPayload{std::move(text), selection_anchor(p.x, p.y, scale), force, !force && alt_held(p.modifiers),
                          selection_app(c)};
}

class Watcher {
 public:
  Watcher(SelectionConnection c, Extensions ext, const SelectionSink& sink)
      : c_(std::move(c)), ext_(ext), sink_(sink) {}

  void run() {
    for (;;) {
      selection_changed_ = false;
      released_at_.reset();
      if (!wait_for_release()) return;
      read_selection();
    }
  }

 private:
  enum class Next { keep_waiting, read };
  using Handler = Next (Watcher::*)(std::uint32_t detail);

  static const std::array<std::pair<XEventKind, Handler>, 4> kHandlers;

  // Blocks in the X event wait (no time-out, so no wake-ups while idle) until a release of button 1
  // follows a change of PRIMARY's owner. False when the connection is gone.
  bool wait_for_release() {
    for (;;) {
      XcbPtr<xcb_generic_event_t> ev{xcb_wait_for_event(c_.connection.get())};
      if (!ev) return false;
      const auto [kind, detail] = classify(ev.get(), ext_, c_.ping_atom);
      for (const auto& [k, handler] : kHandlers) {
        if (k == kind && (this->*handler)(detail) == Next::read) return true;
      }
    }
  }

  Next on_owner_change(std::uint32_t) {
    selection_changed_ = true;
    const bool late = released_at_ && Clock::now() - *released_at_ <= kLateOwnerSpan;
    return late ? Next::read : Next::keep_waiting;
  }

  Next on_press(std::uint32_t button) {
    if (button != kButton) return Next::keep_waiting;
    released_at_.reset();
    // Most presses happen with no card shown: those cost no round trip to the server.
    const CardState card = sink_.card_state();
    if (!card.visible) return Next::keep_waiting;
    const PointerPos p = query_pointer(c_);
    if (!pointer_in_card(card, p.x, p.y)) sink_.send_dismiss();
    return Next::keep_waiting;
  }

  Next on_release(std::uint32_t button) {
    if (button != kButton) return Next::keep_waiting;
    released_at_ = Clock::now();
    return selection_changed_ ? Next::read : Next::keep_waiting;
  }

  // Answers at once and goes on waiting: the answer says only that this event's turn has come.
  Next on_ping(std::uint32_t reply_to) {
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
    if (auto text = read_primary(c_)) sink_.send_selection(payload_for(c_, std::move(*text), p, card.scale, false));
  }

  SelectionConnection c_;
  Extensions ext_;
  const SelectionSink& sink_;
  bool selection_changed_ = false;
  // The last release of button 1 in this cycle, until the next press.
  std::optional<Clock::time_point> released_at_;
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
  auto text = read_primary(*c);
  if (!text) return;
  const PointerPos p = query_pointer(*c);
  sink.send_selection(payload_for(*c, std::move(*text), p, sink.card_state().scale, true));
}

}  // namespace orlimo
