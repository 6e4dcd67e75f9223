// One X connection that can read the PRIMARY selection: a requestor window and the atoms of the transfer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "lib/handles/xcb.h"
#include "platform/linux/x_atoms.h"

namespace orlimo {

struct SelectionConnection {
  XcbConnection connection;  // closing it destroys the requestor window
  xcb_window_t root = 0;
  xcb_window_t window = 0;  // InputOnly, never mapped; receives the converted text as a property
#define ORLIMO_ATOM_FIELD(field, name) xcb_atom_t field = XCB_ATOM_NONE;
  ORLIMO_X_ATOMS(ORLIMO_ATOM_FIELD)
#undef ORLIMO_ATOM_FIELD
};

// Connects to the display named by DISPLAY and builds the requestor window; nothing on any failure.
std::optional<SelectionConnection> open_selection_connection();

// Converts PRIMARY to UTF-8 text through the requestor window's property and returns it trimmed, when it
// holds 1 to 300 characters. Waits at most 300 ms for the owner. Not reentrant per connection: two
// conversions into one property would lose one result. Other events that arrive meanwhile are dropped,
// or appended to `others` when given, in the order they came.
std::optional<std::string> read_primary(SelectionConnection& c,
                                        std::vector<XcbPtr<xcb_generic_event_t>>* others = nullptr);

struct PointerPos {
  double x;
  double y;
};

// The pointer on the root window in physical pixels; (100, 100) when the server does not answer.
PointerPos query_pointer(SelectionConnection& c);

}  // namespace orlimo
