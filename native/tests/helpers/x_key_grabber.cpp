// Test helper: another program that already holds Alt+Shift+E. Grabs the key on the root window (with
// the CapsLock and NumLock variants), prints "ready" once the server has granted every grab, then holds
// them until killed. `x-key-grabber numlock` grabs the NumLock variant alone.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

constexpr xcb_keysym_t kKeysymE = 0x0065;

}  // namespace

int main(int argc, char** argv) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;

  const int count = setup->max_keycode - setup->min_keycode + 1;
  XcbPtr<xcb_get_keyboard_mapping_reply_t> map{
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr)};
  if (!map) return 1;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  xcb_keycode_t keycode = 0;
  for (int i = 0; i < count * map->keysyms_per_keycode && !keycode; ++i)
    if (syms[i] == kKeysymE) keycode = setup->min_keycode + i / map->keysyms_per_keycode;
  if (!keycode) return 1;

  const std::uint16_t mods = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
  const std::uint16_t locks[] = {XCB_MOD_MASK_2, 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
  const bool numlock_only = argc > 1 && std::strcmp(argv[1], "numlock") == 0;
  for (std::uint16_t lock : numlock_only ? std::span(locks, 1) : std::span(locks)) {
    const auto cookie =
        xcb_grab_key_checked(c, 1, root, mods | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (XcbPtr<xcb_generic_error_t> err{xcb_request_check(c, cookie)}) return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  while (XcbPtr<xcb_generic_event_t> ev{xcb_wait_for_event(c)}) {
  }
  return 0;
}
