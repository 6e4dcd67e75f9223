#include "core_commands.h"

#include <gtk/gtk.h>

#include <optional>

#include "app.h"
#include "app_state.h"
#include "autostart.h"
#include "config.h"
#include "glib_handles.h"
#include "settings_store.h"
#include "shell.h"
#include "windows.h"

namespace orlimo {

namespace {

struct Text {
  std::string value;
};
struct Flag {
  bool value;
};
struct Value {
  json value;
};

// The clipboard keeps its own copy of the text until another owner takes over.
std::optional<std::string> write_clipboard(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  GtkClipboard* clipboard = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
  if (!clipboard) return "no clipboard: there is no display";
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  int count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  auto* owned = new std::string(text);
  const gboolean ok = gtk_clipboard_set_with_data(
      clipboard, targets, count,
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer text) {
        auto* s = static_cast<std::string*>(text);
        gtk_selection_data_set_text(data, s->data(), static_cast<gint>(s->size()));
      },
      [](GtkClipboard*, gpointer text) { delete static_cast<std::string*>(text); }, owned);
  gtk_target_table_free(targets, count);
  if (!ok) {
    delete owned;  // the callbacks are dropped when the clipboard could not be taken
    return "the clipboard could not be taken";
  }
  // A clipboard manager may keep the text after the program ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return std::nullopt;
}

// The browser starts with the user's environment, not the settings this process made for itself.
void open_in_browser(const std::string& url) {
  GdkDisplay* display = gdk_display_get_default();
  GObjectPtr<GAppLaunchContext> context(
      display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr);
  if (context)
    for (const auto& name : own_environment()) g_app_launch_context_unsetenv(context.get(), name.c_str());
  g_app_info_launch_default_for_uri(url.c_str(), context.get(), nullptr);
}

}  // namespace

bool url_allowed(std::string_view url) { return url.substr(0, config::open_url_prefix.size()) == config::open_url_prefix; }

void store_settings(const json& value) {
  app_state().replace_settings(value);
  save_settings(value);
  broadcast("settings", value);
}

std::vector<Command> core_commands() {
  const auto text = [](const char* key) { return [key](ArgReader& a) { return Text{a.text(key)}; }; };

  return {
      command("get_settings", RunOn::main, [](const Caller&) { return Reply::of(app_state().settings()); }),
      command<Value>("set_settings", RunOn::main, [](ArgReader& a) { return Value{a.any("value")}; },
                     [](const Value& v, const Caller&) {
                       store_settings(v.value);
                       // Step 4, the signed-in account's change stamp and its delayed sync, goes here
                       // (not in store_settings: a sync that adopts a record must not stamp it).
                       return Reply::null();
                     }),
      command("version", RunOn::main, [](const Caller&) { return Reply::of(std::string(config::version)); }),
      command<Text>("open_url", RunOn::main, text("url"),
                    [](const Text& url, const Caller&) {
                      // The desktop's default handler, no application named; a failure is ignored.
                      if (url_allowed(url.value)) open_in_browser(url.value);
                      return Reply::null();
                    }),
      command<Text>("write_clipboard", RunOn::main, text("text"),
                    [](const Text& t, const Caller&) {
                      if (auto error = write_clipboard(t.value)) return Reply::fail(*error);
                      return Reply::null();
                    }),
      // Page error reports are accepted and dropped: nothing reaches the disk.
      command<Text>("js_log", RunOn::main, text("msg"), [](const Text&, const Caller&) { return Reply::null(); }),
      command("quit", RunOn::main,
              [](const Caller&) {
                quit_app();
                return Reply::none();
              }),
      command("autostart_status", RunOn::main,
              [](const Caller&) {
                auto on = autostart_enabled();
                return on ? Reply::of(*on) : Reply::null();
              }),
      command<Flag>("set_autostart", RunOn::main, [](ArgReader& a) { return Flag{a.boolean("on")}; },
                    [](const Flag& on, const Caller&) {
                      set_autostart(on.value);
                      return Reply::null();
                    }),
      // Reading the selection needs no permission on X11.
      command("ax_status", RunOn::main, [](const Caller&) { return Reply::of(true); }),
      command("open_ax_settings", RunOn::main, [](const Caller&) { return Reply::null(); }),
      command("popup_view", RunOn::main, [](const Caller&) { return Reply::of(popup_view()); }),
      command<Text>("open_popup", RunOn::main, text("view"),
                    [](const Text& view, const Caller&) {
                      open_popup(view.value, std::nullopt);
                      return Reply::null();
                    }),
      command("hide_popup", RunOn::main,
              [](const Caller&) {
                hide_popup();
                return Reply::null();
              }),
      command("hide_card", RunOn::main,
              [](const Caller&) {
                hide_card();
                return Reply::null();
              }),
      // The card window stays unable to take the keyboard on this platform.
      command("card_keyboard", RunOn::main,
              [](const Caller&) {
                find_window("card");
                return Reply::null();
              }),
  };
}

}  // namespace orlimo
