#include "lib/app/selection_wiring.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <string>
#include <thread>

#include "lib/app/gnome_companion.h"
#include "lib/bridge/shell.h"
#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/shortcut/shortcut.h"
#include "lib/windows/card_window.h"
#include "lib/windows/windows.h"
#include "platform/linux/selection_watcher.h"
#include "platform/linux/wayland_watcher.h"

namespace orlimo {

namespace {

// A window of this process's own X connection: its id tells the watcher which selections the program's
// own windows made. Written once on the main thread, read by the watcher.
std::atomic<std::uint32_t> own_x_window{0};

// Main thread: the card window's X id, realizing the window (it stays hidden) if needed.
void learn_own_window() {
  GtkWindow* card = find_window("card");
  if (!card || !GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(card)))) return;
  gtk_widget_realize(GTK_WIDGET(card));
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(card))) own_x_window = gdk_x11_window_get_xid(gdk);
}

// The watcher and the forced reads run off the main thread; everything they send goes through it, and
// only to the card window.
const SelectionSink& program_sink() {
  static const SelectionSink sink{
      [](const SelectionPayload& payload) {
        run_on_main([p = nlohmann::ordered_json(payload)] { emit(Event::selection, p); });
      },
      [] { run_on_main([] { emit(Event::dismiss, nullptr); }); },
      [] { return card_state(); },
      [] { return own_x_window.load(); },
  };
  return sink;
}

}  // namespace

void show_card_now() {
  // On GNOME Wayland the companion knows the selection of every app, X's too, and where the pointer is.
  if (gnome_companion_forced_read()) return;
  // Each request reads on a thread and connection of its own, so the main loop never waits for an owner.
  std::thread([] { forced_selection(program_sink()); }).detach();
}

bool install_shortcut() {
  track_card_scale();
  learn_own_window();
  return register_shortcut(show_card_now);
}

void install_show_card_action(GtkApplication* app) {
  const std::string name(config::show_card_action);
  const GObjectPtr<GSimpleAction> action(adopt, g_simple_action_new(name.c_str(), nullptr));
  g_signal_connect(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer) { show_card_now(); }),
                   nullptr);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
}

void watch_selection() {
  run_on_main(track_card_scale);
  // Selections in Wayland applications, where the compositor shows them; it ends at once where it does not.
  std::thread([] { run_wayland_watcher(program_sink()); }).detach();
  run_selection_watcher(program_sink());
}

void link_gnome_companion(GDBusConnection* bus) {
  start_gnome_companion(
      bus, {[](const SelectionPayload& payload) { emit(Event::selection, nlohmann::ordered_json(payload)); },
            [] { emit(Event::dismiss, nullptr); }, [] { return card_state(); }});
}

}  // namespace orlimo
