#include "lib/app/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "lib/store/log_file.h"

namespace orlimo {

namespace {

// Xlib calls this once the connection is broken and ends the process itself if it returns. GDK's own
// handler exits with no word; this one says why first. It ends with _exit: exit() would run the
// toolkits' destructors, which talk to the dead display again. The web process notices its parent's
// sockets close and ends on its own.
int on_display_lost(Display* display) {
  const char* name = display ? DisplayString(display) : nullptr;
  const std::string message = std::string("display connection lost (") + (name && *name ? name : "unknown") + ")";
  std::fprintf(stderr, "Orlimo: %s; exiting.\n", message.c_str());
  std::fflush(stderr);
  write_log_message(message);
  _exit(1);
}

}  // namespace

void exit_when_display_lost() { XSetIOErrorHandler(on_display_lost); }

}  // namespace orlimo
