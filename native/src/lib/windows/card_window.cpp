#include "lib/windows/card_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "lib/rules/card_shape.h"
#include "lib/windows/popup_shape.h"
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
// rectangle, so the card's shadow shows. Cut once showing has realized the window.
void cut_to_drawing(GtkWindow* window) { cut_to_rounded(GTK_WIDGET(window), drawn_box(drawn.w, drawn.h, drawn.pill)); }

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

// Whether `w` is `top` or one of its children (GDK may hand the focus to a child of its toplevel).
bool within(Display* x, Window w, Window top) {
  if (w == top) return true;
  if (w == None || w == PointerRoot) return false;
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return parent == top;
}

// The window that had the keyboard before the card took it (None: the card does not have it).
Window keyboard_returns_to = None;

// The card is override-redirect, so no window manager will ever focus it: it sets the X input focus
// itself, and sets it back afterwards. On XWayland this reaches only keys the compositor sends to X
// windows.
void take_keyboard(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!gdk || !GDK_IS_X11_DISPLAY(display) || !gtk_widget_get_visible(GTK_WIDGET(window))) return;
  Display* x = gdk_x11_display_get_xdisplay(display);
  const Window card = gdk_x11_window_get_xid(gdk);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  if (focus == card) return;
  keyboard_returns_to = focus;
  gdk_x11_display_error_trap_push(display);
  XSetInputFocus(x, card, RevertToParent, gdk_x11_get_server_time(gdk));
  gdk_x11_display_error_trap_pop_ignored(display);
  if (WebKitWebView* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))))
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

// Only while the card still has it: a click in another window has already moved the keyboard where the
// user wants it. The window it came from may be gone: the server then refuses and the focus reverts on
// its own.
void give_keyboard_back(GtkWindow* window) {
  if (keyboard_returns_to == None) return;
  const Window to = std::exchange(keyboard_returns_to, None);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!gdk || !GDK_IS_X11_DISPLAY(display)) return;
  Display* x = gdk_x11_display_get_xdisplay(display);
  gdk_x11_display_error_trap_push(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  if (within(x, focus, gdk_x11_window_get_xid(gdk)))
    XSetInputFocus(x, to <= PointerRoot ? PointerRoot : to, RevertToPointerRoot, CurrentTime);
  gdk_x11_display_error_trap_pop_ignored(display);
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

void card_keyboard(bool on) {
  GtkWindow* window = find_window("card");
  if (!window) return;
  if (on)
    take_keyboard(window);
  else
    give_keyboard_back(window);
}

void hide_card() {
  if (GtkWindow* window = find_window("card")) {
    give_keyboard_back(window);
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
