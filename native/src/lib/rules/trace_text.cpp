/*
 * Builds the one-line JSON trace records. ordered_json keeps members in insertion order, so each
 * line reads t and kind first, then the rest as assigned.
 */
#include "lib/rules/trace_text.h"

#include <cstdint>

namespace orlimo {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string dump(const ordered_json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string trace_command_line(double t_ms, std::string_view window, const json& name, const json& args, bool ok) {
  ordered_json j;
  // The cast truncates the fractional milliseconds toward zero, so 12.9 becomes 12.
  j["t"] = static_cast<std::int64_t>(t_ms);
  j["kind"] = "command";
  j["window"] = window;
  j["name"] = name;
  j["args"] = args;
  j["ok"] = ok;
  return dump(j);
}

std::string trace_event_line(double t_ms, std::string_view target, std::string_view name, const ordered_json& payload) {
  ordered_json j;
  j["t"] = static_cast<std::int64_t>(t_ms);
  j["kind"] = "event";
  j["target"] = target;
  j["name"] = name;
  j["payload"] = payload;
  return dump(j);
}

}  // namespace orlimo
