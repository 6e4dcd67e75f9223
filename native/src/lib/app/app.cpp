#include "lib/app/app.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "account/account_store.h"
#include "account/http_client.h"
#include "account/sync.h"
#include "lib/app/desktop_session.h"
#include "lib/app/display_loss.h"
#include "lib/app/lean_memory.h"
#include "lib/app/selection_wiring.h"
#include "lib/app/single_instance.h"
#include "lib/app/x_errors.h"
#include "lib/bridge/shell.h"
#include "lib/bridge/shell_commands.h"
#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/settings/settings.h"
#include "lib/store/files.h"
#include "lib/store/log_file.h"
#include "lib/store/paths.h"
#include "lib/store/settings_store.h"
#include "lib/tray/tray.h"
#include "lib/windows/windows.h"

namespace orlimo {

using nlohmann::json;

namespace {

std::atomic<bool> watcher_started{false};
bool build_failed = false;

// The order matters: the record is loaded before any window exists, so the pages' first
// `get_settings` answers it; the tray needs the popup it opens; the watcher and the sync start once the
// windows can receive their events.
std::optional<std::string> start_up(GtkApplication* app) {
  // First: GNOME Shell's companion reports as soon as it sees Orlimo's bus name, which Orlimo owns from
  // just before this routine; a report that finds no object is lost. One that comes before the card
  // window exists only updates the forced read's text.
  link_gnome_companion(g_application_get_dbus_connection(G_APPLICATION(app)));
  // A first run has no settings file yet; asked before anything writes one.
  const bool first_run = is_first_run();
  // Copies left by a writer that crashed mid-write; the account's would hold a token.
  if (auto path = settings_path()) remove_stale_temporaries(*path);
  remove_stale_account_files();
  start_settings(load_settings());
  broadcast_settings_changes();
  on_popup_view([](const std::string& view) { emit(Event::popup_view, view); });
  if (auto error = create_windows(app, create_page_view)) return error;
  if (auto error = create_tray(app)) return error;
  // Another program holding Alt+Shift+E leaves the program without the shortcut, nothing more.
  install_show_card_action(app);
  const bool grabbed = install_shortcut();
  note_x_grab(grabbed);
  if (!grabbed)
    std::fputs("Alt+Shift+E is not available (another program holds it); running without the shortcut.\n", stderr);
  // Where the X grab cannot reach Wayland apps, the desktop's own shortcut service may.
  bind_portal_shortcut();
  write_start_line();
  start_selection_watcher();
  start_sync_worker();
  if (first_run) {
    // The file now exists, so the next start is not a first run.
    queue_settings_save(json::object());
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

void start_selection_watcher() {
  if (watcher_started.exchange(true)) return;
  std::thread(watch_selection).detach();
}

int run_application(int argc, char** argv) {
  // Before any thread exists: setenv is not thread-safe.
  if (auto backend = forced_gdk_backend(std::getenv("WAYLAND_DISPLAY"), std::getenv("GDK_BACKEND"))) {
    setenv("GDK_BACKEND", backend->c_str(), 1);
    own_environment().push_back("GDK_BACKEND");
  }
  set_lean_environment();

  // A bad value is refused rather than replaced: the user asked for another service.
  if (auto problem = account_base_problem()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 2;
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Failed to initialize gtk backend!\n");
    return 1;
  }
  exit_when_display_lost();
  survive_outside_window_destruction();
  g_set_application_name(std::string(config::product).c_str());
  const std::string icon_path = std::string(config::resource_root) + "/icons/orlimo-32.png";
  if (const GObjectPtr<GdkPixbuf> icon(adopt, gdk_pixbuf_new_from_resource(icon_path.c_str(), nullptr)); icon)
    gtk_window_set_default_icon(icon.get());

  wait_for_stale_instance(std::string(config::app_id));
  const GObjectPtr<GtkApplication> app(
      adopt, gtk_application_new(std::string(config::app_id).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(app.get(), "startup", G_CALLBACK(on_startup), nullptr);
  g_signal_connect(app.get(), "command-line", G_CALLBACK(on_command_line), nullptr);
  const int status = g_application_run(G_APPLICATION(app.get()), argc, argv);
  // A sync in progress is left to the process's end; a settings save is finished first.
  stop_sync_worker();
  flush_settings();
  return build_failed ? 1 : status;
}

}  // namespace orlimo
