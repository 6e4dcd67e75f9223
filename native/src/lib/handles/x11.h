// Owners for Xlib handles.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace orlimo {

struct XModifierKeymapFree {
  void operator()(XModifierKeymap* m) const { XFreeModifiermap(m); }
};
using XModifierKeymapPtr = std::unique_ptr<XModifierKeymap, XModifierKeymapFree>;

}  // namespace orlimo
