// Window outlines on a desktop without a compositing manager: the popup's frame, and the cut the card
// window shares with it.
#pragma once

#include <gtk/gtk.h>

#include "lib/rules/card_shape.h"

namespace orlimo {

/// Without a compositing manager, the transparent corners outside `box`'s rounding show as black squares
/// over whatever lies beneath: the realized window is cut to the box (clicks outside it go through to the
/// window beneath). With one, the window is made whole again and its corners are drawn transparent. Set
/// on the GDK window itself: gtk_widget_shape_combine_region (GTK 3.24) left the X window without a shape.
void cut_to_rounded(GtkWidget* widget, const RoundedBox& box);

/// Cuts the popup window to its page's rounded frame whenever it is shown or resized while no compositing
/// manager runs, and makes it whole again when one starts (main thread; once per window).
void follow_popup_frame(GtkWindow* window);

}  // namespace orlimo
