#include "lib/shortcut/shortcut.h"

#include <array>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include "lib/handles/x11.h"

namespace orlimo {

namespace {

constexpr unsigned kModifiers = Mod1Mask | ShiftMask;  // Alt+Shift

struct ShortcutGrab {
  std::function<void()> on_press;
  Window root = 0;
  KeyCode keycode = 0;
  unsigned lock_masks = 0;  // CapsLock and NumLock: ignored when matching the modifiers
  // GTK switches detectable auto-repeat on, so a held key sends presses without releases between them;
  // only the first press after a release is a new press.
  bool down = false;
};

// The modifier bit that NumLock sits on in this keyboard map (Mod2 on nearly every system).
unsigned numlock_mask(Display* dpy) {
  unsigned mask = 0;
  const KeyCode numlock = XKeysymToKeycode(dpy, XK_Num_Lock);
  if (const XModifierKeymapPtr map{XGetModifierMapping(dpy)}) {
    for (int mod = 0; mod < 8 && numlock; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[mod * map->max_keypermod + k] == numlock) mask = 1u << mod;
      }
    }
  }
  return mask ? mask : Mod2Mask;
}

GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* grab = static_cast<ShortcutGrab*>(data);
  const auto* ev = static_cast<const XEvent*>(xevent);
  if ((ev->type != KeyPress && ev->type != KeyRelease) || ev->xkey.window != grab->root ||
      ev->xkey.keycode != grab->keycode) {
    return GDK_FILTER_CONTINUE;
  }
  // The release counts whatever modifiers are still held: letting go of Alt first must not leave the
  // key marked as down.
  if (ev->type == KeyRelease) {
    grab->down = false;
    return GDK_FILTER_REMOVE;
  }
  if ((ev->xkey.state & ~grab->lock_masks) != kModifiers || grab->down) return GDK_FILTER_REMOVE;
  grab->down = true;
  grab->on_press();
  return GDK_FILTER_REMOVE;
}

}  // namespace

bool register_shortcut(std::function<void()> on_press) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);

  const KeyCode keycode = XKeysymToKeycode(dpy, XK_e);
  if (!keycode) return false;

  const Window root = DefaultRootWindow(dpy);
  const unsigned lock_masks = LockMask | numlock_mask(dpy);
  const unsigned numlock = lock_masks & ~LockMask;
  const std::array<unsigned, 4> variants{0, LockMask, numlock, LockMask | numlock};

  // Each variant is checked on its own: another client holding one of them answers BadAccess,
  // asynchronously, and a shortcut that worked only with some lock keys would be a puzzle. So all four
  // are grabbed or none is.
  std::size_t grabbed = 0;
  for (; grabbed < variants.size(); ++grabbed) {
    gdk_x11_display_error_trap_push(display);
    XGrabKey(dpy, keycode, kModifiers | variants[grabbed], root, False, GrabModeAsync, GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(display) != 0) break;
  }
  if (grabbed < variants.size()) {
    gdk_x11_display_error_trap_push(display);
    for (std::size_t i = 0; i < grabbed; ++i) XUngrabKey(dpy, keycode, kModifiers | variants[i], root);
    gdk_x11_display_error_trap_pop_ignored(display);
    return false;
  }

  // Lives as long as the process: the filter keeps using it.
  auto* grab = new ShortcutGrab{std::move(on_press), root, keycode, lock_masks};
  gdk_window_add_filter(nullptr, on_x_event, grab);
  return true;
}

}  // namespace orlimo
