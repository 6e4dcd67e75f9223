#include "lib/tray/tray_actions.h"

#include "lib/bridge/shell.h"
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
    return m;
  }();
  return GTK_MENU(menu.get());
}

void popup_tray_menu(const GdkEvent* trigger) { gtk_menu_popup_at_pointer(tray_gtk_menu(), trigger); }

}  // namespace orlimo
