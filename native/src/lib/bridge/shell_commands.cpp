#include "lib/bridge/shell_commands.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "account/sync.h"
#include "lib/app/app.h"
#include "lib/bridge/shell.h"
#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/rules/url_policy.h"
#include "lib/store/app_state.h"
#include "lib/store/autostart.h"
#include "lib/store/settings_store.h"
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
  const std::unique_ptr<GtkTargetEntry[], TargetTableFree> targets(gtk_target_table_new_from_list(list.get(), &count),
                                                                   TargetTableFree{count});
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

}  // namespace

// The browser starts with the user's environment, not the settings this process made for itself.
std::optional<std::string> open_in_browser(const std::string& url) {
  GdkDisplay* display = gdk_display_get_default();
  GObjectPtr<GAppLaunchContext> context(
      adopt, display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr);
  if (context)
    for (const auto& name : own_environment()) g_app_launch_context_unsetenv(context.get(), name.c_str());
  GErrorOut error;
  if (g_app_info_launch_default_for_uri(url.c_str(), context.get(), error.out())) return std::nullopt;
  return error ? std::string(error.get()->message) : std::string("the browser could not be opened");
}

PlaceArgs decode_place(ArgReader& a) {
  return PlaceArgs{a.number("w"), a.number("h"), a.get<Anchor>("anchor"), a.boolean("pill")};
}

void store_settings(const json& value) {
  app_state().replace_settings(value);
  save_settings(value);
  emit(Event::settings, value);
}

namespace handlers {

Reply get_settings(const Caller&) { return Reply::of(app_state().settings()); }

Reply set_settings(const ValueArg& v, const Caller&) {
  store_settings(v.value);
  // Here, not in store_settings: a sync that adopts the service's record must not stamp it as a local
  // change.
  mark_local_change();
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

Reply ax_granted(const Caller&) {
  start_selection_watcher();
  return Reply::null();
}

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
