// Test helper: an X client that owns PRIMARY and answers conversions badly, the way some real owners do.
//   x-primary-owner refuse            answer every request with property None
//   x-primary-owner late MS TEXT      answer with TEXT (UTF8_STRING), but only after MS milliseconds
//   x-primary-owner incr              answer with an INCR marker, as owners of huge texts do
// Prints "ready" on standard output once it owns PRIMARY, then serves until killed or until it loses
// the selection.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  XcbPtr<xcb_intern_atom_reply_t> r{
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr)};
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

int usage() {
  std::fprintf(stderr, "usage: x-primary-owner refuse | late MS TEXT | incr\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  int delay_ms = 0;
  std::string text;
  if (mode == "late") {
    if (argc < 4) return usage();
    delay_ms = std::atoi(argv[2]);
    text = argv[3];
  } else if (mode != "refuse" && mode != "incr") {
    return usage();
  }

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t win = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
  const xcb_atom_t incr = intern(c, "INCR");

  xcb_set_selection_owner(c, win, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
  XcbPtr<xcb_get_selection_owner_reply_t> owner{
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr)};
  if (!owner || owner->owner != win) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  while (XcbPtr<xcb_generic_event_t> ev{xcb_wait_for_event(c)}) {
    const int code = ev->response_type & 0x7F;
    if (code == XCB_SELECTION_CLEAR) break;
    if (code != XCB_SELECTION_REQUEST) continue;
    const auto* req = reinterpret_cast<const xcb_selection_request_event_t*>(ev.get());

    xcb_selection_notify_event_t note{};
    note.response_type = XCB_SELECTION_NOTIFY;
    note.time = req->time;
    note.requestor = req->requestor;
    note.selection = req->selection;
    note.target = req->target;
    note.property = XCB_ATOM_NONE;
    if (mode == "late") {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, req->property, utf8, 8, text.size(),
                          text.data());
      note.property = req->property;
    } else if (mode == "incr") {
      const std::uint32_t size = 100000;
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, req->property, incr, 32, 1, &size);
      note.property = req->property;
    }
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&note));
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return 0;
}
