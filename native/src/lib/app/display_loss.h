// The end of the process when the X server goes away.
#pragma once

namespace orlimo {

/// After GTK has opened the display: a lost display connection (the X server ended or was killed) ends
/// the process with status 1 after one line on standard error and in the log saying so.
void exit_when_display_lost();

}  // namespace orlimo
