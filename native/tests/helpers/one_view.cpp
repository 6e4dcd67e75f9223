// Bench helper: one hidden window with one webview, built exactly as the app builds its views, so the
// start-up bench can set the memory of the three-view app beside that of a single view.
//   one-view <page>   (pages from ORLIMO_WEB_DIR, or the embedded ones); runs until killed.
#include <gtk/gtk.h>

#include "lib/bridge/shell.h"

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  const char* page = argc > 1 ? argv[1] : "card.html";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitWebView* view = orlimo::create_page_view("card", page, true);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  orlimo::register_window("card", GTK_WINDOW(window), view);
  gtk_main();
  return 0;
}
