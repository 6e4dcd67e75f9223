#include "lib/tray/tray_actions.h"

#include "lib/bridge/shell.h"
#include "lib/handles/gdk.h"
#include "lib/handles/glib.h"
#include "lib/windows/windows.h"

namespace orlimo {

void run_tray_action(TrayAction action) {
  switch (action) {
    case TrayAction::open_main:
      open_popup("main", std::nullopt);
      break;
    case TrayAction::open_settings:
      open_popup("settings", std::nullopt);
      break;
    case TrayAction::show_welcome:
      show_welcome();
      break;
    case TrayAction::quit:
      quit_app();
      break;
  }
}

void icon_primary_click(const Rect& icon) {
  switch (icon_click(popup_visible(), take_ms_since_popup_press_hide())) {
    case IconClick::hide:
      hide_popup();
      break;
    case IconClick::open:
      open_popup("main", icon);
      break;
    case IconClick::leave_closed:
      break;
  }
}

GtkMenu* tray_gtk_menu() {
  static GObjectPtr<GtkWidget> menu = [] {
    GObjectPtr<GtkWidget> m(adopt, GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    for (const TrayMenuEntry& entry : kTrayMenu) {
      GtkWidget* item = entry.id.empty() ? gtk_separator_menu_item_new()
                                         : gtk_menu_item_new_with_label(std::string(entry.label).c_str());
      if (auto action = tray_action(entry.id)) {
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                           run_tray_action(static_cast<TrayAction>(GPOINTER_TO_INT(data)));
                         }),
                         GINT_TO_POINTER(static_cast<int>(*action)));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(m.get()), item);
      gtk_widget_show(item);
    }
    g_signal_connect(m.get(), "hide", G_CALLBACK(+[](GtkWidget*, gpointer) { keep_popup_on_focus_loss(false); }),
                     nullptr);
    return m;
  }();
  return GTK_MENU(menu.get());
}

// A right click neither shows nor hides the popup: the menu's grab takes the focus from it, which would.
void popup_tray_menu(const GdkEvent* trigger) {
  GdkEventPtr made;
  if (!trigger) {
    // Asked over the bus, with no event of our own: a menu needs a press to take its grab from, so one
    // is made at the pointer.
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* root = gdk_get_default_root_window();
    if (!pointer || !root) return;
    made.reset(gdk_event_new(GDK_BUTTON_PRESS));
    GdkEventButton& press = made->button;
    press.window = GDK_WINDOW(g_object_ref(root));
    press.send_event = TRUE;
    press.time = GDK_CURRENT_TIME;
    press.button = GDK_BUTTON_SECONDARY;
    gdk_device_get_position_double(pointer, nullptr, &press.x_root, &press.y_root);
    press.x = press.x_root;
    press.y = press.y_root;
    gdk_event_set_device(made.get(), pointer);
    trigger = made.get();
  }
  GtkMenu* menu = tray_gtk_menu();
  keep_popup_on_focus_loss(true);
  gtk_menu_popup_at_pointer(menu, trigger);
  // A menu that could not take the pointer does not show, and will never hide.
  if (!gtk_widget_get_visible(GTK_WIDGET(menu))) keep_popup_on_focus_loss(false);
}

}  // namespace orlimo
