#include "card_placement.h"

#include <gtk/gtk.h>

#include <mutex>

#include "app.h"
#include "app_state.h"
#include "shell.h"
#include "windows.h"

namespace orlimo {

namespace {

// Written only by the main thread, which alone may ask GTK; read by the watcher and forced-read threads.
std::mutex geometry_mutex;
CardGeometry geometry;

void set_geometry(std::optional<Rect> outer, double scale) {
  std::lock_guard lock(geometry_mutex);
  geometry.outer = outer;
  geometry.scale = scale;
}

void set_scale(double scale) {
  std::lock_guard lock(geometry_mutex);
  geometry.scale = scale;
}

struct PlaceArgs {
  double w = 0;
  double h = 0;
  Anchor anchor;
  bool pill = false;
};

PlaceArgs decode_place(ArgReader& a) {
  return PlaceArgs{a.number("w"), a.number("h"), a.get<Anchor>("anchor"), a.boolean("pill")};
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
    monitors.push_back({{g.x * s, g.y * s, g.width * s, g.height * s},
                        {wa.x * s, wa.y * s, wa.width * s, wa.height * s},
                        s});
  }
  return monitors;
}

// Sizes and moves the card window; shows it when `show`. Returns nothing: window operations that fail
// leave the window as it was and the next step still runs.
void place(GtkWindow* window, const PlaceArgs& p, bool show) {
  std::optional<std::size_t> primary;
  const std::vector<Monitor> monitors = read_monitors(gtk_widget_get_display(GTK_WIDGET(window)), primary);
  const Point at = card_position(monitors, primary, p.w, p.h, p.anchor, p.pill);
  const int w = window_extent(p.w), h = window_extent(p.h);
  const int x = window_coord(at.x), y = window_coord(at.y);
  set_inner_size(window, w, h);
  gtk_window_move(window, x, y);
  // The window is unfocusable and not focused on map: showing it leaves the keyboard where it was.
  if (show) gtk_widget_show(GTK_WIDGET(window));
  // The card is undecorated, so its outer rectangle is the inner one; recorded as asked rather than
  // waiting for the window manager's answer, so a press right after placing is already judged.
  const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  set_geometry(Rect{x * s, y * s, w * s, h * s}, s);
}

}  // namespace

CardGeometry card_geometry() {
  std::lock_guard lock(geometry_mutex);
  return geometry;
}

void forget_card_geometry() {
  std::lock_guard lock(geometry_mutex);
  geometry.outer.reset();
}

void track_card_scale() {
  static bool tracking = false;
  GtkWindow* window = find_window("card");
  if (tracking || !window) return;
  tracking = true;
  set_scale(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(+[](GtkWidget* w, GParamSpec*, gpointer) {
                     set_scale(gtk_widget_get_scale_factor(w));
                   }),
                   nullptr);
}

std::vector<Command> placement_commands() {
  return {
      command<PlaceArgs>("place_card", RunOn::main, decode_place,
                         [](const PlaceArgs& p, const Caller&) {
                           if (GtkWindow* window = find_window("card")) {
                             place(window, p, true);
                             app_state().set_card_visible(true);
                           }
                           return Reply::null();
                         }),
      command<PlaceArgs>("resize_card", RunOn::main, decode_place,
                         [](const PlaceArgs& p, const Caller&) {
                           if (!app_state().card_visible()) return Reply::null();
                           if (GtkWindow* window = find_window("card")) place(window, p, false);
                           return Reply::null();
                         }),
      command("ax_granted", RunOn::main,
              [](const Caller&) {
                start_selection_watcher();
                return Reply::null();
              }),
  };
}

}  // namespace orlimo
