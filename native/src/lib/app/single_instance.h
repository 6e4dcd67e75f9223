// The single-instance guard's one trap: a copy that has just crashed can still hold the application's
// bus name for a moment, and a new start would then hand its command line to a process that is gone.
#pragma once

#include <string>

namespace orlimo {

/// Before the application registers on the session bus: when `name` is owned by a process that does
/// not answer a ping (it is ending, or hung), waits a short, bounded time for the name to be released.
/// Returns at once when the name is free or its owner answers (a live copy, activated as usual).
void wait_for_stale_instance(const std::string& name);

}  // namespace orlimo
