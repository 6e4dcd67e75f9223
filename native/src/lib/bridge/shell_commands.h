// The commands of the shell itself: settings, version, URL opening, clipboard, page log, quit, login
// item, accessibility stubs, popup and card window commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace orlimo {

std::vector<Command> core_commands();

/// Replaces the in-memory record, writes the settings file and broadcasts `settings` with the record.
/// Main thread (the sync hands its adopted record over with run_on_main).
void store_settings(const nlohmann::json& value);

/// Whether open_url may open `url`: it begins with the maker-site prefix, byte for byte.
bool url_allowed(std::string_view url);

}  // namespace orlimo
