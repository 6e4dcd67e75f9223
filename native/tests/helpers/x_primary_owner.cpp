// Test helper: an X client that owns PRIMARY and answers conversions, well or badly, the way real owners do.
//   x-primary-owner serve        answer with the bytes of standard input (as UTF8_STRING)
//   x-primary-owner late MS      the same, but only after MS milliseconds
//   x-primary-owner refuse       answer every request with property None
//   x-primary-owner incr         answer with an INCR marker, as owners of huge texts do
// Standard output tells a test where the exchange stands, one word a line: "ready" once it owns PRIMARY,
// "answered" after each answer, "taken" when the requestor has fetched and deleted the property (the
// requestor's read is then over). It serves until killed or until another client takes PRIMARY.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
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
  XcbPtr<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr)};
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void say(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: x-primary-owner serve | late MS | refuse | incr   (text on standard input)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  int delay_ms = 0;
  std::string text;
  if (mode == "late") {
    if (argc < 3) return usage();
    delay_ms = std::atoi(argv[2]);
  } else if (mode != "serve" && mode != "refuse" && mode != "incr") {
    return usage();
  }
  if (mode == "serve" || mode == "late") {
    std::cin >> std::noskipws;
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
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
  say("ready");

  // The property last written for a requestor: its deletion means the requestor has read it.
  xcb_window_t given_to = XCB_WINDOW_NONE;
  xcb_atom_t given_as = XCB_ATOM_NONE;
  while (XcbPtr<xcb_generic_event_t> ev{xcb_wait_for_event(c)}) {
    const int code = ev->response_type & 0x7F;
    if (code == XCB_SELECTION_CLEAR) break;
    if (code == XCB_PROPERTY_NOTIFY) {
      const auto* pn = reinterpret_cast<const xcb_property_notify_event_t*>(ev.get());
      if (pn->window == given_to && pn->atom == given_as && pn->state == XCB_PROPERTY_DELETE) say("taken");
      continue;
    }
    if (code != XCB_SELECTION_REQUEST) continue;
    const auto* req = reinterpret_cast<const xcb_selection_request_event_t*>(ev.get());

    xcb_selection_notify_event_t note{};
    note.response_type = XCB_SELECTION_NOTIFY;
    note.time = req->time;
    note.requestor = req->requestor;
    note.selection = req->selection;
    note.target = req->target;
    note.property = XCB_ATOM_NONE;
    if (mode != "refuse") {
      if (mode == "late") std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      // Watch the requestor's property before writing it, so its deletion cannot be missed.
      const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &events);
      given_to = req->requestor;
      given_as = req->property;
      if (mode == "incr") {
        const std::uint32_t size = 100000;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, req->property, incr, 32, 1, &size);
      } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, req->property, utf8, 8, text.size(), text.data());
      }
      note.property = req->property;
    }
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&note));
    xcb_flush(c);
    say("answered");
  }
  xcb_disconnect(c);
  return 0;
}
