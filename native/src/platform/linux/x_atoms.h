// The atoms this connection interns, listed once and expanded for both the fields and the interning.
// PRIMARY is predefined by the core protocol and needs no interning.
#pragma once

// X(field, "atom name")
#define ORLIMO_X_ATOMS(X)        \
  X(utf8_atom, "UTF8_STRING")    \
  X(property_atom, "ORLIMO_SEL") \
  X(incr_atom, "INCR")           \
  X(ping_atom, "ORLIMO_PING")    \
  X(pid_atom, "_NET_WM_PID")     \
  X(wm_s0_atom, "WM_S0")         \
  X(active_window_atom, "_NET_ACTIVE_WINDOW")
