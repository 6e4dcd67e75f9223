#include "lib/windows/windows.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include "lib/windows/popup_shape.h"
#include "lib/windows/window_list.h"

namespace orlimo {

namespace {

struct WindowSpec {
  const char* label;
  const char* page;
  const char* title;
  int width, height;
  bool decorated, transparent, above, skip_taskbar, all_workspaces, takes_focus, centred;
};

constexpr WindowSpec specs[] = {
    // label     page            title                 w    h    decor  transp above  skip   sticky focus  centre
    {"card", "card.html", "Orlimo", 400, 520, false, true, true, true, true, false, false},
    {"popup", "popup.html", "Orlimo", 380, 600, false, true, true, true, false, true, false},
    {"welcome", "welcome.html", "Welcome to Orlimo", 640, 700, true, false, false, false, false, true, true},
};

std::mutex view_mutex;

std::function<void(const std::string&)>& popup_view_listener() {
  static auto* fn = new std::function<void(const std::string&)>;
  return *fn;
}
std::string current_view = "main";

// When the popup last lost the focus while a pointer button was down (monotonic microseconds, 0: not
// since it was last shown). A tray that takes the focus on the press hides the popup before the icon's
// click arrives; the tray code asks this to tell that click from one meant to open.
gint64 press_hide_at = 0;

bool pointer_button_down(GtkWidget* widget) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Asked on the root window: the focus may have gone because another client destroyed the popup's own
  // X window, and a query on it would end the program with an X error.
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(widget));
  if (!pointer || !root) return false;
  GdkModifierType mask{};
  gdk_device_get_state(pointer, root, nullptr, &mask);
  return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

// While the tray menu is open: its grab takes the keyboard from the popup, which is not the user leaving it.
bool keep_on_focus_loss = false;

void hide_on_focus_out(GtkWidget* widget) {
  if (keep_on_focus_loss || !gtk_widget_get_visible(widget)) return;
  press_hide_at = pointer_button_down(widget) ? g_get_monotonic_time() : 0;
  // The focus also goes when another client destroys the popup's X window, and the server tells that
  // before it tells of the destruction: unmapping it then is refused, which must not end the program.
  GdkDisplay* display = gtk_widget_get_display(widget);
  const bool x11 = GDK_IS_X11_DISPLAY(display);
  if (x11) gdk_x11_display_error_trap_push(display);
  gtk_widget_hide(widget);
  if (x11) gdk_x11_display_error_trap_pop_ignored(display);
}

// Closing the welcome window only hides it, so "Getting started" finds it with its page state intact.
gboolean hide_on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_widget_hide(widget);
  return TRUE;
}

// Another client can destroy a window's X window (xdotool windowclose, a misbehaving window manager).
// Left to the toolkit, GDK marks its window destroyed and prints a warning, and GTK destroys the
// GtkWindow, leaving the window list with a dangling pointer and "Getting started" with nothing to show.
// The window is kept instead: it is taken down here, and showing it again makes a new X window, with its
// page as it was.
void take_down(GtkWidget* widget) {
  // Requests on the dead X window (the unmap, the destruction itself) are refused by the server.
  GdkDisplay* display = gtk_widget_get_display(widget);
  const bool x11 = GDK_IS_X11_DISPLAY(display);
  if (x11) gdk_x11_display_error_trap_push(display);
  gtk_widget_hide(widget);
  gtk_widget_unrealize(widget);
  if (x11) gdk_x11_display_error_trap_pop_ignored(display);
}

// On X the window is taken down as the DestroyNotify arrives, before GDK reads it: GDK then sees a window
// the program destroyed itself, and the widgets still have their frame clock as they let go of it. Taken
// down afterwards, every widget still ticking (a page's animation) would end its tick on a clock GDK has
// already dropped (GLib and GDK criticals).
GdkFilterReturn take_down_on_outside_destroy(GdkXEvent* xevent, GdkEvent*, gpointer) {
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != DestroyNotify) return GDK_FILTER_CONTINUE;
  GdkDisplay* display = gdk_display_get_default();
  // The toplevel's own window or one GDK keeps for it (its focus window).
  GdkWindow* dead = display ? gdk_x11_window_lookup_for_display(display, e->xdestroywindow.window) : nullptr;
  if (!dead || gdk_window_is_destroyed(dead)) return GDK_FILTER_CONTINUE;
  for (const PageWindow& p : page_windows()) {
    if (gtk_widget_get_window(GTK_WIDGET(p.window)) == dead) take_down(GTK_WIDGET(p.window));
  }
  return GDK_FILTER_CONTINUE;
}

// Should GDK read a destruction first all the same, the window is still kept rather than destroyed.
gboolean keep_on_outside_destroy(GtkWidget* widget, GdkEvent*, gpointer) {
  take_down(widget);
  return TRUE;
}

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* m = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!m) m = gdk_display_get_primary_monitor(display);
  if (!m) m = gdk_display_get_monitor(display, 0);
  return m;
}

void show_and_focus(GtkWindow* window) {
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
  // The page gets the keyboard (Escape closes the popup from the page).
  if (WebKitWebView* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))))
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

}  // namespace

void set_inner_size(GtkWindow* window, int width, int height) {
  GdkGeometry size{};
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &size, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

std::optional<std::string> create_windows(GtkApplication* app, const MakeView& make_view) {
  for (const WindowSpec& s : specs) {
    // The card is never managed (override-redirect): window managers would otherwise place it by their
    // own rules (sway centres and floats it, with a minimum size a pill is smaller than) and give it the
    // keyboard. It goes exactly where the placement rule puts it on every X server.
    const bool managed = std::string_view(s.label) != "card";
    GtkWindow* window = GTK_WINDOW(gtk_window_new(managed ? GTK_WINDOW_TOPLEVEL : GTK_WINDOW_POPUP));
    if (!window) return std::string("cannot create the ") + s.label + " window";
    gtk_application_add_window(app, window);
    gtk_window_set_title(window, s.title);
    // Not resizable by the user: set_inner_size pins the minimum and maximum size to the size asked for.
    // GTK's own non-resizable mode would size the window from the webview's natural size, which is the
    // page's laid-out size: a long page would stretch the popup to the screen, and a card shown once
    // would never shrink back to a pill.
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, s.decorated);
    gtk_window_set_keep_above(window, s.above);
    gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, s.skip_taskbar);
    if (s.all_workspaces) gtk_window_stick(window);
    if (!s.takes_focus) {
      // The card never takes the keyboard from the application that has it.
      gtk_window_set_accept_focus(window, FALSE);
      gtk_window_set_focus_on_map(window, FALSE);
    }
    if (s.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (s.transparent) {
      GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), rgba);
      gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }

    WebKitWebView* view = make_view(s.label, s.page, s.transparent);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    set_inner_size(window, s.width, s.height);
    register_window(s.label, window, view);
    drop_handlers_at_hide(window);
    g_signal_connect(window, "destroy-event", G_CALLBACK(keep_on_outside_destroy), nullptr);
  }

  g_signal_connect(find_window("popup"), "focus-out-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) {
                     hide_on_focus_out(w);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(find_window("welcome"), "delete-event", G_CALLBACK(hide_on_delete), nullptr);
  follow_popup_frame(find_window("popup"));
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    gdk_window_add_filter(nullptr, take_down_on_outside_destroy, nullptr);
  return std::nullopt;
}

void on_popup_view(std::function<void(const std::string&)> fn) { popup_view_listener() = std::move(fn); }

void drop_handlers_at_hide(GtkWindow* window) {
  g_signal_connect_after(window, "hide", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                           AtkObject* root = atk_get_root();
                           if (!root) return;
                           g_signal_handlers_disconnect_matched(
                               w, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                               g_signal_lookup("destroy", GTK_TYPE_WIDGET), 0, nullptr, nullptr, root);
                         }),
                         nullptr);
}

void open_popup(std::string_view view, std::optional<Rect> icon) {
  GtkWindow* window = find_window("popup");
  if (!window) return;
  {
    std::lock_guard lock(view_mutex);
    current_view = view == "settings" ? "settings" : "main";
  }
  if (popup_view_listener()) popup_view_listener()(std::string(view));

  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  int w = 0, h = 0;
  gtk_window_get_size(window, &w, &h);
  GdkMonitor* monitor = monitor_of(window);
  if (icon) {
    std::optional<double> midline, right_edge;
    if (monitor) {
      GdkRectangle g;
      gdk_monitor_get_geometry(monitor, &g);
      midline = (g.y + g.height * 0.5) * scale;
      right_edge = double(g.x + g.width) * scale;
    }
    const bool sized = w > 0 && h > 0;
    const PixelPoint p = popup_position(*icon, sized ? std::optional<double>(w * scale) : std::nullopt,
                                        sized ? std::optional<double>(h * scale) : std::nullopt, midline, right_edge);
    // Rounded, not divided: integer division truncates towards zero, a pixel off on a monitor left of or
    // above the primary one.
    const PixelPoint at = to_logical(p, scale);
    gtk_window_move(window, at.x, at.y);
  } else if (monitor) {
    GdkRectangle g;
    gdk_monitor_get_geometry(monitor, &g);
    gtk_window_move(window, g.x + (g.width - w) / 2, g.y + (g.height - h) / 2);
  }
  press_hide_at = 0;
  show_and_focus(window);
}

void keep_popup_on_focus_loss(bool keep) { keep_on_focus_loss = keep; }

bool popup_visible() {
  GtkWindow* window = find_window("popup");
  return window && gtk_widget_get_visible(GTK_WIDGET(window));
}

std::optional<std::int64_t> take_ms_since_popup_press_hide() {
  if (press_hide_at == 0) return std::nullopt;
  return (g_get_monotonic_time() - std::exchange(press_hide_at, 0)) / 1000;
}

void hide_popup() {
  if (GtkWindow* window = find_window("popup")) gtk_widget_hide(GTK_WIDGET(window));
}

std::string popup_view() {
  std::lock_guard lock(view_mutex);
  return current_view;
}

void show_welcome() {
  if (GtkWindow* window = find_window("welcome")) show_and_focus(window);
}

}  // namespace orlimo
