// Owners for the C handles of XCB: replies and events are malloc'd, connections are disconnected.
#pragma once

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace orlimo {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// An XCB reply, event or error; freed when it goes out of scope.
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

struct XcbDisconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

}  // namespace orlimo
