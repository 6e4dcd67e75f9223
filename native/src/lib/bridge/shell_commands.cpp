#include "lib/bridge/shell_commands.h"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

#include "lib/bridge/shell.h"
#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/rules/url_policy.h"
#include "lib/settings/settings.h"
#include "lib/store/autostart.h"
#include "lib/windows/card_window.h"
#include "lib/windows/windows.h"

namespace orlimo {

namespace {

struct TargetTableFree {
  int count;
  void operator()(GtkTargetEntry* t) const { gtk_target_table_free(t, count); }
};

// The clipboard keeps its own copy of the text until another owner takes over.
std::optional<std::string> write_clipboard(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  GtkClipboard* clipboard = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
  if (!clipboard) return "no clipboard: there is no display";
  const RefPtr<GtkTargetList, gtk_target_list_ref, gtk_target_list_unref> list(adopt, gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_text_targets(list.get(), 0);
  int count = 0;
  // The count is read only once the table is made: as two arguments of one call, the deleter could take it
  // before the table had set it, and free the table as empty (a GTK critical, and the entries leaked).
  GtkTargetEntry* table = gtk_target_table_new_from_list(list.get(), &count);
  const std::unique_ptr<GtkTargetEntry[], TargetTableFree> targets(table, TargetTableFree{count});
  auto* owned = new std::string(text);
  const gboolean ok = gtk_clipboard_set_with_data(
      clipboard, targets.get(), count,
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer text) {
        auto* s = static_cast<std::string*>(text);
        gtk_selection_data_set_text(data, s->data(), static_cast<gint>(s->size()));
      },
      [](GtkClipboard*, gpointer text) { delete static_cast<std::string*>(text); }, owned);
  if (!ok) {
    delete owned;  // the callbacks are dropped when the clipboard could not be taken
    return "the clipboard could not be taken";
  }
  // A clipboard manager may keep the text after the program ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return std::nullopt;
}

// The browser starts with the user's environment, not the settings this process made for itself.
GObjectPtr<GAppLaunchContext> user_launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  GObjectPtr<GAppLaunchContext> context(
      adopt, display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr);
  if (context)
    for (const auto& name : own_environment()) g_app_launch_context_unsetenv(context.get(), name.c_str());
  return context;
}

using ExitWatch = std::function<void()>;

void on_browser_exit(GPid pid, gint status, gpointer failed) {
  g_spawn_close_pid(pid);
  if (!g_spawn_check_wait_status(status, nullptr)) (*static_cast<ExitWatch*>(failed))();
}

}  // namespace

std::optional<std::string> open_in_browser(const std::string& url) { return open_in_browser(url, nullptr); }

std::optional<std::string> open_in_browser(const std::string& url, std::function<void()> failed) {
  const GObjectPtr<GAppLaunchContext> context = user_launch_context();
  GErrorOut error;
  const char* scheme = g_uri_peek_scheme(url.c_str());
  const GObjectPtr<GAppInfo> app(adopt, failed && scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr);
  if (app && G_IS_DESKTOP_APP_INFO(app.get())) {
    // Launched as the plain call would, but without GLib's double fork, so the browser's program stays
    // this process's child and its end can be watched. GLib starts it through a small wrapper that
    // only then executes it: a program that cannot run fails after the launch call has succeeded.
    GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
    std::vector<GPid> pids;
    const auto note_pid = [](GDesktopAppInfo*, GPid pid, gpointer to) {
      static_cast<std::vector<GPid>*>(to)->push_back(pid);
    };
    if (!g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app.get()), &uris, context.get(),
                                                   GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                                   nullptr, nullptr, note_pid, &pids, error.out()))
      return std::string(error.get()->message);
    for (GPid pid : pids)
      g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, on_browser_exit, new ExitWatch(failed),
                             [](gpointer watch) { delete static_cast<ExitWatch*>(watch); });
    return std::nullopt;
  }
  if (g_app_info_launch_default_for_uri(url.c_str(), context.get(), error.out())) return std::nullopt;
  return error ? std::string(error.get()->message) : std::string("the browser could not be opened");
}

PlaceArgs decode_place(ArgReader& a) {
  return PlaceArgs{a.number("w"), a.number("h"), a.get<Anchor>("anchor"), a.boolean("pill")};
}

void broadcast_settings_changes() {
  // The record as it stands when the main loop gets to it: a change from another thread can be
  // overtaken by a page's newer one, and the pages must end with the newest.
  on_settings_change(
      [](const json&, SettingsOrigin) { run_on_main([] { emit(Event::settings, current_settings()); }); });
}

namespace handlers {

Reply get_settings(const Caller&) { return Reply::of(current_settings()); }

Reply set_settings(const ValueArg& v, const Caller&) {
  change_settings(v.value, SettingsOrigin::page);
  return Reply::null();
}

Reply version(const Caller&) { return Reply::of(std::string(config::version)); }

Reply open_url(const TextArg& url, const Caller&) {
  // The desktop's default handler, no application named; a failure is ignored.
  if (url_allowed(url.value)) open_in_browser(url.value);
  return Reply::null();
}

Reply write_clipboard(const TextArg& t, const Caller&) {
  if (auto error = orlimo::write_clipboard(t.value)) return Reply::fail(*error);
  return Reply::null();
}

// Page error reports are accepted and dropped: nothing reaches the disk.
Reply js_log(const TextArg&, const Caller&) { return Reply::null(); }

Reply quit(const Caller&) {
  quit_app();
  return Reply::none();
}

Reply autostart_status(const Caller&) {
  auto on = autostart_enabled();
  return on ? Reply::of(*on) : Reply::null();
}

Reply set_autostart(const FlagArg& on, const Caller&) {
  orlimo::set_autostart(on.value);
  return Reply::null();
}

// Reading the selection needs no permission on X11.
Reply ax_status(const Caller&) { return Reply::of(true); }
Reply open_ax_settings(const Caller&) { return Reply::null(); }

Reply popup_view(const Caller&) { return Reply::of(orlimo::popup_view()); }

Reply open_popup(const TextArg& view, const Caller&) {
  orlimo::open_popup(view.value, std::nullopt);
  return Reply::null();
}

Reply hide_popup(const Caller&) {
  orlimo::hide_popup();
  return Reply::null();
}

Reply place_card(const PlaceArgs& p, const Caller&) {
  orlimo::place_card(p.w, p.h, p.anchor, p.pill);
  return Reply::null();
}

Reply resize_card(const PlaceArgs& p, const Caller&) {
  orlimo::resize_card(p.w, p.h, p.anchor, p.pill);
  return Reply::null();
}

Reply hide_card(const Caller&) {
  orlimo::hide_card();
  return Reply::null();
}

Reply card_keyboard(const FlagArg& on, const Caller&) {
  orlimo::card_keyboard(on.value);
  return Reply::null();
}

}  // namespace handlers

}  // namespace orlimo
