/*
 * Cuts a window's X shape to a rounded box while no compositing manager runs, and clears the shape
 * while one does. The cut region is the union of the pixel bands that rounded_pixels gives for the
 * box. The popup is cut again after each allocation and map, and on each composited-changed of its
 * screen, using its allocated size as the frame.
 */
#include "lib/windows/popup_shape.h"

#include <memory>

namespace orlimo {

namespace {

struct RegionDestroy {
  void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDestroy>;

void cut_to_frame(GtkWidget* widget) {
  cut_to_rounded(widget, popup_frame(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)));
}

}  // namespace

void cut_to_rounded(GtkWidget* widget, const RoundedBox& box) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  // An unrealized widget has no GDK window yet; mapping it realizes one and cuts it then.
  if (!gdk) return;
  if (gdk_screen_is_composited(gtk_widget_get_screen(widget))) {
    // A null region removes the shape, so the whole rectangle shows again.
    gdk_window_shape_combine_region(gdk, nullptr, 0, 0);
    return;
  }
  RegionPtr region(cairo_region_create());
  for (const PixelRect& r : rounded_pixels(box)) {
    const cairo_rectangle_int_t band{r.x, r.y, r.w, r.h};
    cairo_region_union_rectangle(region.get(), &band);
  }
  gdk_window_shape_combine_region(gdk, region.get(), 0, 0);
}

void follow_popup_frame(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  g_signal_connect_after(widget, "size-allocate",
                         G_CALLBACK(+[](GtkWidget* w, GdkRectangle*, gpointer) { cut_to_frame(w); }), nullptr);
  g_signal_connect_after(widget, "map", G_CALLBACK(+[](GtkWidget* w, gpointer) { cut_to_frame(w); }), nullptr);
  // Connected through the widget so the screen's handler is disconnected when the popup is
  // finalized.
  g_signal_connect_object(gtk_widget_get_screen(widget), "composited-changed",
                          G_CALLBACK(+[](GdkScreen*, gpointer w) { cut_to_frame(GTK_WIDGET(w)); }), widget,
                          GConnectFlags(0));
}

}  // namespace orlimo
