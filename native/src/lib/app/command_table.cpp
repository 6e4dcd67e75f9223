// The one command table: every command a page can call, one row each, naming its argument decoder, its
// handler and the thread it runs on.
#include "account/account_commands.h"
#include "lib/app/app.h"
#include "lib/app/desktop_session.h"
#include "lib/bridge/commands.h"
#include "lib/bridge/shell_commands.h"

namespace orlimo {

namespace handlers {

// Starts the selection watcher if it is not running yet (the once-only start).
Reply ax_granted(const Caller&) {
  start_selection_watcher();
  return Reply::null();
}

}  // namespace handlers

const std::vector<Command>& command_table() {
  namespace h = handlers;
  constexpr RunOn main = RunOn::main;
  static const std::vector<Command> table{
      command("get_settings", main, h::get_settings),
      command<ValueArg>("set_settings", main, value_arg("value"), h::set_settings),
      command("version", main, h::version),
      command<TextArg>("open_url", main, text_arg("url"), h::open_url),
      command<TextArg>("write_clipboard", main, text_arg("text"), h::write_clipboard),
      command<TextArg>("js_log", main, text_arg("msg"), h::js_log),
      command("quit", main, h::quit),
      command("autostart_status", main, h::autostart_status),
      command<FlagArg>("set_autostart", main, flag_arg("on"), h::set_autostart),
      command("ax_status", main, h::ax_status),
      command("open_ax_settings", main, h::open_ax_settings),
      command("ax_granted", main, h::ax_granted),
      command("popup_view", main, h::popup_view),
      command<TextArg>("open_popup", main, text_arg("view"), h::open_popup),
      command("hide_popup", main, h::hide_popup),
      command<PlaceArgs>("place_card", main, decode_place, h::place_card),
      command<PlaceArgs>("resize_card", main, decode_place, h::resize_card),
      command("hide_card", main, h::hide_card),
      command<FlagArg>("card_keyboard", main, decode_keyboard, h::card_keyboard),
      command("desktop_report", main, h::desktop_report),
      command("enable_companion", main, h::enable_companion),
      command("account_status", main, h::account_status),
      command_later("sign_in", h::sign_in),
      command("sign_out", RunOn::worker, h::sign_out),
      command("account_sync", RunOn::worker, h::account_sync),
  };
  return table;
}

}  // namespace orlimo
