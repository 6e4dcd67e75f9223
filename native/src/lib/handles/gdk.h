// Owners for GDK values that are not reference counted.
#pragma once

#include <gdk/gdk.h>

#include <memory>

namespace orlimo {

struct GdkEventFree {
  void operator()(GdkEvent* e) const { gdk_event_free(e); }
};
/// A GDK event made by the program (it frees the window and device references it holds).
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

}  // namespace orlimo
