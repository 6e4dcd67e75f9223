// Where the pointer is on a Wayland desktop. A Wayland compositor tells a client where the pointer is only
// over the client's own surfaces, and X learns of it only over X windows; so a transparent surface of the
// compositor's layer shell is laid over the whole output for a moment, and the position the compositor
// gives as the pointer enters it is the answer.
#pragma once

#include <chrono>
#include <optional>

#include "platform/linux/selection_connection.h"

namespace orlimo {

/// The pointer in the output's logical pixels, learned through a layer-shell surface on a connection of
/// its own; none when there is no Wayland display, the compositor has no layer shell, or the pointer does
/// not enter the surface within `timeout` (a button held in another window keeps it there). The surface
/// takes no keyboard and lives only until the answer. The one output is taken to start at the desktop's
/// origin: the protocol does not say where an output lies.
std::optional<PointerPos> probe_wayland_pointer(std::chrono::milliseconds timeout);

/// Whether the compositor named by WAYLAND_DISPLAY offers the layer shell.
bool wayland_layer_shell_offered();

}  // namespace orlimo
