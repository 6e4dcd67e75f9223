// The Wayland primary selection, read through the compositor's data-control protocol
// (ext_data_control_v1 where offered, else zwlr_data_control_manager_v1 version 2, which wlroots
// compositors such as sway offer, and KWin). Under such a
// compositor an X client may not read PRIMARY while a Wayland window has the focus, and the selection a
// Wayland application made reaches X only through the compositor; this reads it at the source.
//
// One connection of its own, not GTK's: the program's windows live on X. The connection keeps the current
// primary offer as the compositor announces it, so the same object can later watch the selection on a
// thread of its own (dispatch() in a loop) as well as read it once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orlimo {

class DataControlConnection {
 public:
  /// Connects to the compositor named by WAYLAND_DISPLAY and binds data-control for the first seat; none
  /// when there is no Wayland display or it offers no data-control with the primary selection.
  static std::optional<DataControlConnection> open();

  DataControlConnection(DataControlConnection&&) noexcept;
  DataControlConnection& operator=(DataControlConnection&&) noexcept;
  ~DataControlConnection();

  /// Waits at most `timeout` (a negative one: with no end) for the compositor's events and handles them;
  /// false when the connection is gone. Also returns when the descriptor `also` (when not -1) has
  /// something to read, leaving that to the caller.
  bool dispatch(std::chrono::milliseconds timeout, int also = -1);

  /// How many times the compositor has named a new primary selection (or none) since the connection
  /// opened, not counting the one it named at once.
  std::uint64_t primary_changes() const;

  /// The text of the current primary selection, trimmed, with 1 to 300 characters; none when nothing is
  /// selected, the owner offers no text, or it does not answer within `timeout`.
  std::optional<std::string> read_primary(std::chrono::milliseconds timeout);

  struct State;

 private:
  explicit DataControlConnection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// Opens a connection, reads the primary selection once and closes it: the forced read's way on a
/// compositor with data-control. Waits at most 300 ms for the owner.
std::optional<std::string> read_wayland_primary();

/// Whether the compositor named by WAYLAND_DISPLAY offers data-control with the primary selection.
bool wayland_data_control_offered();

}  // namespace orlimo
