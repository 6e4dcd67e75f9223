// The lines of ORLIMO_TRACE: one JSON object per command call and per event delivered.
//   {"t":<ms since start>,"kind":"command","window":"card","name":"place_card","args":{…},"ok":true}
//   {"t":<ms since start>,"kind":"event","target":"card","name":"selection","payload":{…}}
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlimo {

/// The command line: `name` is null for a message that carried no command name.
std::string trace_command_line(double t_ms, std::string_view window, const nlohmann::json& name,
                               const nlohmann::json& args, bool ok);
std::string trace_event_line(double t_ms, std::string_view target, std::string_view name,
                             const nlohmann::ordered_json& payload);

}  // namespace orlimo
