// The popup window's outline on a desktop without a compositing manager.
#pragma once

#include <gtk/gtk.h>

namespace orlimo {

/// Cuts the popup window to its page's rounded frame whenever it is shown or resized while no compositing
/// manager runs, and makes it whole again when one starts (main thread; once per window).
void follow_popup_frame(GtkWindow* window);

}  // namespace orlimo
