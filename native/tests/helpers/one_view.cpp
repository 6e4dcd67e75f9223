// Bench helper: one hidden window with one webview, built exactly as the app builds its views (same
// environment, same context and settings), so the start-up bench can set the memory of the three-view
// app beside that of a single view, and beside the toolkit's own floor: one view with an empty page.
//   one-view <page>   (pages from ORLIMO_WEB_DIR, or the embedded ones); runs until killed.
//   one-view --empty  an empty document instead of a page.
#include <gtk/gtk.h>

#include <string_view>

#include "lib/app/lean_memory.h"
#include "lib/bridge/shell.h"
#include "lib/config.h"

int main(int argc, char** argv) {
  orlimo::set_lean_environment();
  if (!gtk_init_check(&argc, &argv)) return 1;
  const std::string_view page = argc > 1 ? argv[1] : "card.html";
  const bool empty = page == "--empty";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitWebView* view = orlimo::create_page_view("card", empty ? "card.html" : page, true);
  if (empty) webkit_web_view_load_html(view, "", std::string(orlimo::config::page_origin).c_str());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  orlimo::register_window("card", GTK_WINDOW(window), view);
  gtk_main();
  return 0;
}
