// Test helper: one toplevel window shown and hidden over and over, as the card is at every selection,
// then the number of "destroy" handlers that GTK's accessibility root still holds on it.
//   show-hide <times> [--bare]   --bare: without the app's hide hook, to see what GTK does alone.
#include <atk/atk.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/windows/windows.h"

namespace {

void settle() {
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  const int times = argc > 1 ? std::atoi(argv[1]) : 100;
  const bool bare = argc > 2 && std::string_view(argv[2]) == "--bare";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!bare) orlimo::drop_handlers_at_hide(GTK_WINDOW(window));
  for (int i = 0; i < times; i++) {
    gtk_widget_show(window);
    settle();
    gtk_widget_hide(window);
    settle();
  }
  AtkObject* root = atk_get_root();
  const guint held = root ? g_signal_handlers_disconnect_matched(
                                window, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                g_signal_lookup("destroy", GTK_TYPE_WIDGET), 0, nullptr, nullptr, root)
                          : 0;
  std::printf("%u\n", held);
  return 0;
}
