// ORLIMO_TRACE=1: one JSON line per command call and per event delivered, on standard error.
//   {"t":<ms since start>,"kind":"command","window":"card","name":"place_card","args":{…},"ok":true}
//   {"t":<ms since start>,"kind":"event","target":"card","name":"selection","payload":{…}}
// The end-to-end tests read these lines. Nothing secret may be passed here: command arguments and event
// payloads only (no command results).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlimo {

/// True when ORLIMO_TRACE is "1" in the environment (read once).
bool trace_enabled();

/// The command line: `name` is null for a message that carried no command name.
std::string trace_command_line(double t_ms, std::string_view window, const nlohmann::json& name,
                               const nlohmann::json& args, bool ok);
std::string trace_event_line(double t_ms, std::string_view target, std::string_view name,
                             const nlohmann::json& payload);

void trace_command(std::string_view window, const nlohmann::json& name, const nlohmann::json& args, bool ok);
void trace_event(std::string_view target, std::string_view name, const nlohmann::json& payload);

/// Milliseconds since the process started (steady clock).
double ms_since_start();

}  // namespace orlimo
