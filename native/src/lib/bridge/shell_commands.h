// The handlers of the commands the shell answers itself, and the argument records they take. The table
// that names each command's handler is command_table.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/bridge/commands.h"
#include "lib/rules/placement.h"

namespace orlimo {

struct TextArg {
  std::string value;
};
struct FlagArg {
  bool value = false;
};
struct ValueArg {
  nlohmann::json value;
};
struct PlaceArgs {
  double w = 0;
  double h = 0;
  Anchor anchor;
  bool pill = false;
};

/// A decoder for one string argument named `key`.
inline auto text_arg(const char* key) {
  return [key](ArgReader& a) { return TextArg{a.text(key)}; };
}
inline auto flag_arg(const char* key) {
  return [key](ArgReader& a) { return FlagArg{a.boolean(key)}; };
}
inline auto value_arg(const char* key) {
  return [key](ArgReader& a) { return ValueArg{a.any(key)}; };
}
PlaceArgs decode_place(ArgReader& a);
/// `card_keyboard`'s `on`, true when left out: the card page sends none with the press that wants typing.
inline FlagArg decode_keyboard(ArgReader& a) { return FlagArg{a.has("on") ? a.boolean("on") : true}; }

/// Sends `settings` to every window after each change of the record, from whichever thread made it.
void broadcast_settings_changes();

/// Opens `url` in the desktop's default browser (main thread); the opener's error text on failure.
std::optional<std::string> open_in_browser(const std::string& url);

/// open_in_browser that also watches the program started for the URL: when it ends with a failure status
/// (the browser could not run), `failed` runs on the main thread, however late. A browser that hands the
/// URL to one already running ends at once with success.
std::optional<std::string> open_in_browser(const std::string& url, std::function<void()> failed);

namespace handlers {

Reply get_settings(const Caller&);
Reply set_settings(const ValueArg& value, const Caller&);
Reply version(const Caller&);
Reply open_url(const TextArg& url, const Caller&);
Reply write_clipboard(const TextArg& text, const Caller&);
Reply js_log(const TextArg& message, const Caller&);
Reply quit(const Caller&);
Reply autostart_status(const Caller&);
Reply set_autostart(const FlagArg& on, const Caller&);
Reply ax_status(const Caller&);
Reply open_ax_settings(const Caller&);
Reply popup_view(const Caller&);
Reply open_popup(const TextArg& view, const Caller&);
Reply hide_popup(const Caller&);
Reply place_card(const PlaceArgs& p, const Caller&);
Reply resize_card(const PlaceArgs& p, const Caller&);
Reply hide_card(const Caller&);
Reply card_keyboard(const FlagArg& on, const Caller&);

}  // namespace handlers

}  // namespace orlimo
