// Test helper: waits until the selection watcher of one process has handled every X event sent to it
// before now, by pinging its window and waiting for the answer.
//   x-watcher-ping PID [TIMEOUT_MS]
// The watcher's window is the child of the root named "orlimo-watcher" whose _NET_WM_PID is PID. The
// watcher answers pings in the order of its events; a ping that reaches it during a selection read is
// dropped with the other events of the read, so an unanswered ping is sent again every kRetry. Prints
// "answered" and exits 0 on the answer; exits 1 with a message when no watcher answered in time (the
// default 5000 ms), 2 on a usage error.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRetry = std::chrono::milliseconds(100);
constexpr std::string_view kName = "orlimo-watcher";

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;
struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  XcbPtr<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr)};
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The watcher window of process `pid` among the root's children (it is never mapped, so it is one).
std::optional<xcb_window_t> find_watcher(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pid_atom,
                                         std::uint32_t pid) {
  XcbPtr<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int n = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < n; ++i) {
    const auto name_cookie = xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 16);
    const auto pid_cookie = xcb_get_property(c, 0, children[i], pid_atom, XCB_ATOM_CARDINAL, 0, 1);
    XcbPtr<xcb_get_property_reply_t> name{xcb_get_property_reply(c, name_cookie, nullptr)};
    XcbPtr<xcb_get_property_reply_t> owner{xcb_get_property_reply(c, pid_cookie, nullptr)};
    if (!name || !owner || xcb_get_property_value_length(owner.get()) != 4) continue;
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    std::uint32_t owner_pid = 0;
    std::memcpy(&owner_pid, xcb_get_property_value(owner.get()), 4);
    if (text == kName && owner_pid == pid) return children[i];
  }
  return std::nullopt;
}

void ping(xcb_connection_t* c, xcb_window_t watcher, xcb_window_t self, xcb_atom_t ping_atom) {
  xcb_client_message_event_t msg{};
  msg.response_type = XCB_CLIENT_MESSAGE;
  msg.format = 32;
  msg.window = watcher;
  msg.type = ping_atom;
  msg.data.data32[0] = self;
  xcb_send_event(c, 0, watcher, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&msg));
  xcb_flush(c);
}

// True once an answer from `watcher` arrives before `until`.
bool answered(xcb_connection_t* c, xcb_window_t watcher, xcb_atom_t ping_atom, Clock::time_point until) {
  for (;;) {
    while (XcbPtr<xcb_generic_event_t> ev{xcb_poll_for_event(c)}) {
      if ((ev->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
      const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(ev.get());
      if (cm->type == ping_atom && cm->data.data32[0] == watcher) return true;
    }
    if (xcb_connection_has_error(c)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(left));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: x-watcher-ping PID [TIMEOUT_MS]\n");
    return 2;
  }
  const auto pid = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto deadline = Clock::now() + std::chrono::milliseconds(argc == 3 ? std::atoi(argv[2]) : 5000);

  std::unique_ptr<xcb_connection_t, Disconnect> conn{xcb_connect(nullptr, nullptr)};
  xcb_connection_t* c = conn.get();
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x-watcher-ping: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_window_t self = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, self, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t ping_atom = intern(c, "ORLIMO_PING");
  const xcb_atom_t pid_atom = intern(c, "_NET_WM_PID");

  // The watcher may not have started yet: it is looked for again until it is there.
  while (Clock::now() < deadline) {
    const auto next = std::min(deadline, Clock::now() + kRetry);
    if (const auto watcher = find_watcher(c, root, pid_atom, pid)) {
      ping(c, *watcher, self, ping_atom);
      if (answered(c, *watcher, ping_atom, next)) {
        std::printf("answered\n");
        return 0;
      }
    } else {
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count()));
    }
  }
  std::fprintf(stderr, "x-watcher-ping: no answer from the selection watcher of process %u\n", pid);
  return 1;
}
