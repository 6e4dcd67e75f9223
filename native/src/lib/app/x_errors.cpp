#include "lib/app/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace orlimo {

namespace {

XErrorHandler toolkit_handler = nullptr;

// Requests that act on a window and whose failure on a dead one leaves nothing to do: the window is
// gone, and the toolkit drops it when the DestroyNotify already on its way is handled. Requests that
// read a window's state (attributes, tree, properties) still go to the toolkit, whose error traps use
// their failure to learn that a window is gone.
bool harmless_on_dead_window(const XErrorEvent* e) {
  // Extension requests (X Input's pointer queries and cursors, RENDER's pictures drawn on the window,
  // shapes) fail with a window error or an error of the extension's own, such as RENDER's BadPicture.
  if (e->request_code >= 128) return e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code >= 128;
  if (e->error_code != BadWindow && e->error_code != BadDrawable) return false;
  switch (e->request_code) {
    case X_ChangeWindowAttributes:
    case X_MapWindow:
    case X_UnmapWindow:
    case X_ConfigureWindow:
    case X_ChangeProperty:
    case X_DeleteProperty:
    case X_SetInputFocus:
      return true;
    default:
      return false;
  }
}

int on_error(Display* display, XErrorEvent* e) {
  if (harmless_on_dead_window(e)) return 0;
  return toolkit_handler ? toolkit_handler(display, e) : 0;
}

}  // namespace

void survive_outside_window_destruction() {
  if (toolkit_handler) return;
  toolkit_handler = XSetErrorHandler(on_error);
}

}  // namespace orlimo
