#include "app.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app_state.h"
#include "config.h"
#include "log_file.h"
#include "settings_store.h"
#include "shell.h"
#include "windows.h"

namespace orlimo {

using nlohmann::json;

namespace {

std::atomic<bool> watcher_started{false};
bool build_failed = false;

std::optional<std::string> start_up(GtkApplication* app) {
  // 1. A first run has no settings file yet.
  const bool first_run = is_first_run();
  // 2–3. The record as loaded ({} on any failure) and a hidden card.
  app_state().replace_settings(load_settings());
  app_state().set_card_visible(false);
  // 4. The three windows, hidden.
  if (auto error = create_windows(app)) return error;
  // 5. The tray icon and its menu.
  if (create_tray)
    if (auto error = create_tray(app)) return error;
  // 6. The periodic settings sync.
  if (start_periodic_sync) start_periodic_sync();
  // 7. Alt+Shift+E; a failure to register is ignored.
  if (install_shortcut) install_shortcut();
  // 8. The start line of the log.
  write_start_line();
  // 9. The selection watcher.
  start_selection_watcher();
  // 10. First run: the settings file now exists, so the next start is not a first run.
  if (first_run) {
    save_settings(json::object());
    show_welcome();
  }
  return std::nullopt;
}

void on_startup(GtkApplication* app, gpointer) {
  // A tray utility with only hidden windows: keep running until quit.
  g_application_hold(G_APPLICATION(app));
  if (auto error = start_up(app)) {
    std::fprintf(stderr, "error while building Orlimo: %s\n", error->c_str());
    build_failed = true;
    g_application_quit(G_APPLICATION(app));
  }
}

// Both the first launch and every later one arrive here, in the running instance. A later launch opens
// the popup centred in its main view; its own process then ends with status 0.
int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer) {
  if (g_application_command_line_get_is_remote(command_line)) open_popup("main", std::nullopt);
  return 0;
}

}  // namespace

std::optional<std::string> forced_gdk_backend(const char* wayland_display, const char* gdk_backend) {
  if (wayland_display && !gdk_backend) return "x11";
  return std::nullopt;
}

std::vector<std::string>& own_environment() {
  static auto* names = new std::vector<std::string>;
  return *names;
}

void start_selection_watcher() {
  if (!watch_selection || watcher_started.exchange(true)) return;
  std::thread(watch_selection).detach();
}

int run(int argc, char** argv) {
  // Before any thread exists: setenv is not thread-safe.
  if (auto backend = forced_gdk_backend(std::getenv("WAYLAND_DISPLAY"), std::getenv("GDK_BACKEND"))) {
    setenv("GDK_BACKEND", backend->c_str(), 1);
    own_environment().push_back("GDK_BACKEND");
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Failed to initialize gtk backend!\n");
    return 1;
  }
  g_set_application_name(std::string(config::product).c_str());
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(
          (std::string(config::resource_root) + "/icons/orlimo-32.png").c_str(), nullptr)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  GtkApplication* app = gtk_application_new(std::string(config::app_id).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), nullptr);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), nullptr);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  return build_failed ? 1 : status;
}

}  // namespace orlimo
