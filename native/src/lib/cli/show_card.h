// `orlimo --show-card`: asks the running copy over the session bus for its card, without starting GTK.
#pragma once

namespace orlimo {

/// Activates the running copy's show-card action and answers the exit status: 0 when it was asked, 1
/// with a message on standard error when no copy runs (or no session bus can be reached).
int run_show_card();

}  // namespace orlimo
