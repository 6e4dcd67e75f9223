/* A GTK 3 text view, for the Wayland tests: GTK names a new primary selection at every character a drag
 * crosses, which the Wayland watcher has to wait out. Run it with GDK_BACKEND=wayland.
 *
 *   gtk-text TITLE TEXT
 *
 * Shows TEXT in a large monospace font at the window's top-left corner, not editable, and prints
 * "extent W H" (the text's size in pixels) once the window is up. */
#include <gtk/gtk.h>
#include <stdio.h>

static gboolean report_extent(gpointer data) {
  GtkWidget *view = data;
  GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  GdkRectangle first, last;
  gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &start, &first);
  gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &end, &last);
  printf("extent %d %d\n", last.x - first.x, first.height);
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  const char *title = argc > 1 ? argv[1] : "orlimo-gtk-text";
  const char *text = argc > 2 ? argv[2] : "1730793600";
  GtkCssProvider *css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "textview, textview text { font: 32px monospace; padding: 0; }", -1, NULL);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  GtkWidget *view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text, -1);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect_swapped(window, "map-event", G_CALLBACK(report_extent), view);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
