#include "platform/linux/selection_connection.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include "lib/rules/selection_text.h"

namespace orlimo {

namespace {

using Clock = std::chrono::steady_clock;

// How long an owner may take to answer a conversion before the read gives nothing.
constexpr auto kReadTimeout = std::chrono::milliseconds(300);
// Longest pause between polls for the owner's answer. The pause waits on the connection's socket, so an
// answer that arrives ends it at once instead of after the full 5 ms.
constexpr auto kReadPoll = std::chrono::milliseconds(5);
// Longest property value fetched, in 4-byte units (16384 bytes): far more than 300 characters.
constexpr std::uint32_t kPropertyLongs = 4096;
// Where the card goes when the server cannot tell where the pointer is.
constexpr PointerPos kFallbackPointer{100, 100};

std::uint8_t event_code(const xcb_generic_event_t* ev) { return ev->response_type & 0x7F; }

}  // namespace

std::optional<SelectionConnection> open_selection_connection() {
  int screen_num = 0;
  XcbConnection conn(xcb_connect(nullptr, &screen_num));
  if (!conn || xcb_connection_has_error(conn.get())) return std::nullopt;

  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn.get()));
  for (int i = 0; i < screen_num && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::nullopt;

  SelectionConnection c;
  c.root = it.data->root;
  c.window = xcb_generate_id(conn.get());
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Every request goes out before any reply is awaited: one round trip for the whole set-up.
  const xcb_void_cookie_t created =
      xcb_create_window_checked(conn.get(), XCB_COPY_FROM_PARENT, c.window, c.root, 0, 0, 1, 1, 0,
                                XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
#define ORLIMO_ATOM_REQUEST(field, name) \
  const auto field##_cookie = xcb_intern_atom(conn.get(), 0, std::strlen(name), name);
  ORLIMO_X_ATOMS(ORLIMO_ATOM_REQUEST)
#undef ORLIMO_ATOM_REQUEST

  bool ok = true;
  if (XcbPtr<xcb_generic_error_t> err{xcb_request_check(conn.get(), created)}) ok = false;
#define ORLIMO_ATOM_REPLY(field, name)                                                               \
  if (XcbPtr<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(conn.get(), field##_cookie, nullptr)}) \
    c.field = r->atom;                                                                               \
  else                                                                                               \
    ok = false;
  ORLIMO_X_ATOMS(ORLIMO_ATOM_REPLY)
#undef ORLIMO_ATOM_REPLY
  if (!ok) return std::nullopt;

  c.connection = std::move(conn);
  return c;
}

std::optional<std::string> read_primary(SelectionConnection& c, std::vector<XcbPtr<xcb_generic_event_t>>* others) {
  xcb_connection_t* conn = c.connection.get();
  xcb_convert_selection(conn, c.window, XCB_ATOM_PRIMARY, c.utf8_atom, c.property_atom, XCB_CURRENT_TIME);
  if (xcb_flush(conn) <= 0) return std::nullopt;

  const auto deadline = Clock::now() + kReadTimeout;
  bool answered = false;
  while (!answered && Clock::now() < deadline) {
    XcbPtr<xcb_generic_event_t> ev{xcb_poll_for_event(conn)};
    if (!ev) {
      if (xcb_connection_has_error(conn)) return std::nullopt;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd socket{xcb_get_file_descriptor(conn), POLLIN, 0};
      ::poll(&socket, 1, static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kReadPoll).count()));
      continue;
    }
    const auto* sn = reinterpret_cast<const xcb_selection_notify_event_t*>(ev.get());
    if (event_code(ev.get()) != XCB_SELECTION_NOTIFY || sn->requestor != c.window) {
      if (others) others->push_back(std::move(ev));
      continue;
    }
    if (sn->property == XCB_ATOM_NONE) return std::nullopt;  // the owner refused
    answered = true;
  }
  if (!answered) return std::nullopt;

  const auto cookie =
      xcb_get_property(conn, 1, c.window, c.property_atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
  XcbPtr<xcb_get_property_reply_t> reply{xcb_get_property_reply(conn, cookie, nullptr)};
  if (!reply) return std::nullopt;
  // An incremental transfer would only be needed for texts far over 300 characters; its marker value
  // (a size) is not text, so it gives nothing rather than garbage.
  if (reply->type == c.incr_atom) return std::nullopt;
  const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return selection_text(std::string_view(value, length > 0 ? static_cast<std::size_t>(length) : 0));
}

PointerPos query_pointer(SelectionConnection& c) {
  const auto cookie = xcb_query_pointer(c.connection.get(), c.root);
  XcbPtr<xcb_query_pointer_reply_t> reply{xcb_query_pointer_reply(c.connection.get(), cookie, nullptr)};
  if (!reply) return kFallbackPointer;
  return {static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
}

}  // namespace orlimo
