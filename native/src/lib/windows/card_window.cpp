#include "lib/windows/card_window.h"

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <vector>

#include "lib/rules/card_shape.h"
#include "lib/windows/window_list.h"
#include "lib/windows/windows.h"

namespace orlimo {

namespace {

// Written only by the main thread, which alone may ask GTK; read by the watcher and forced-read threads.
std::mutex state_mutex;
CardState state;

template <class Change>
void update_state(Change change) {
  std::lock_guard lock(state_mutex);
  change(state);
}

// The monitors as the placement rule wants them: positions and sizes in physical pixels. GDK answers
// in logical pixels, so each is multiplied by its monitor's scale factor.
std::vector<Monitor> read_monitors(GdkDisplay* display, std::optional<std::size_t>& primary) {
  std::vector<Monitor> monitors;
  primary.reset();
  if (!display) return monitors;
  GdkMonitor* primary_monitor = gdk_display_get_primary_monitor(display);
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (!m) continue;
    const double s = gdk_monitor_get_scale_factor(m);
    GdkRectangle g, wa;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &wa);
    if (m == primary_monitor) primary = monitors.size();
    monitors.push_back(
        {{g.x * s, g.y * s, g.width * s, g.height * s}, {wa.x * s, wa.y * s, wa.width * s, wa.height * s}, s});
  }
  return monitors;
}

struct RegionDestroy {
  void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDestroy>;

// What the card window last showed, for cutting it again when the compositor comes or goes (main
// thread only).
struct Drawn {
  int w = 0;
  int h = 0;
  bool pill = false;
};
Drawn drawn;

// Without a compositing manager the transparent padding around the pill and the card would show as
// black, covering the selection next to it: the window is then cut to what the page draws, which also
// lets clicks on the padding through to the window beneath. With one, the window keeps its whole
// rectangle, so the card's shadow shows. Set on the GDK window itself, once showing has realized it:
// gtk_widget_shape_combine_region (GTK 3.24) left the X window without a shape.
void cut_to_drawing(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return;
  if (gdk_screen_is_composited(gtk_widget_get_screen(widget))) {
    gdk_window_shape_combine_region(gdk, nullptr, 0, 0);
    return;
  }
  RegionPtr region(cairo_region_create());
  for (const PixelRect& r : rounded_pixels(drawn_box(drawn.w, drawn.h, drawn.pill))) {
    const cairo_rectangle_int_t band{r.x, r.y, r.w, r.h};
    cairo_region_union_rectangle(region.get(), &band);
  }
  gdk_window_shape_combine_region(gdk, region.get(), 0, 0);
}

void follow_compositor(GtkWindow* window) {
  static bool following = false;
  if (following) return;
  following = true;
  g_signal_connect(gtk_widget_get_screen(GTK_WIDGET(window)), "composited-changed",
                   G_CALLBACK(+[](GdkScreen*, gpointer) {
                     if (GtkWindow* card = find_window("card")) cut_to_drawing(card);
                   }),
                   nullptr);
}

// Sizes and moves the card window; shows it when `show`. Window operations that fail leave the window as
// it was and the next step still runs.
void place(GtkWindow* window, double cw, double ch, const Anchor& anchor, bool pill, bool show) {
  std::optional<std::size_t> primary;
  const std::vector<Monitor> monitors = read_monitors(gtk_widget_get_display(GTK_WIDGET(window)), primary);
  const Point at = card_position(monitors, primary, cw, ch, anchor, pill);
  const int w = window_extent(cw), h = window_extent(ch);
  const int x = round_to_i32(at.x), y = round_to_i32(at.y);
  set_inner_size(window, w, h);
  gtk_window_move(window, x, y);
  // The window is unfocusable and not focused on map: showing it leaves the keyboard where it was.
  if (show) gtk_widget_show(GTK_WIDGET(window));
  drawn = {w, h, pill};
  follow_compositor(window);
  cut_to_drawing(window);
  // The card is undecorated, so its outer rectangle is the inner one; recorded as asked rather than
  // waiting for the window manager's answer, so a press right after placing is already judged.
  const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  update_state([&](CardState& c) {
    c.visible = c.visible || show;
    c.outer = Rect{x * s, y * s, w * s, h * s};
    c.scale = s;
  });
}

void keep_scale(GtkWidget* window) {
  const double s = gtk_widget_get_scale_factor(window);
  update_state([s](CardState& c) { c.scale = s; });
}

}  // namespace

void place_card(double w, double h, const Anchor& anchor, bool pill) {
  if (GtkWindow* window = find_window("card")) place(window, w, h, anchor, pill, true);
}

void resize_card(double w, double h, const Anchor& anchor, bool pill) {
  if (!card_state().visible) return;
  if (GtkWindow* window = find_window("card")) place(window, w, h, anchor, pill, false);
}

void hide_card() {
  if (GtkWindow* window = find_window("card")) {
    gtk_widget_hide(GTK_WIDGET(window));
    update_state([](CardState& c) {
      c.visible = false;
      c.outer.reset();
    });
  }
}

CardState card_state() {
  std::lock_guard lock(state_mutex);
  return state;
}

void track_card_scale() {
  static bool tracking = false;
  GtkWindow* window = find_window("card");
  if (tracking || !window) return;
  tracking = true;
  keep_scale(GTK_WIDGET(window));
  g_signal_connect(window, "notify::scale-factor",
                   G_CALLBACK(+[](GtkWidget* w, GParamSpec*, gpointer) { keep_scale(w); }), nullptr);
}

}  // namespace orlimo
