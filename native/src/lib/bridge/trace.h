// ORLIMO_TRACE=1: one JSON line per command call and per event delivered, on standard error. The
// end-to-end tests read these lines. Nothing secret may be passed here: command arguments and event
// payloads only (no command results).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/rules/trace_text.h"

namespace orlimo {

/// True when ORLIMO_TRACE is "1" in the environment (read once).
bool trace_enabled();

void trace_command(std::string_view window, const nlohmann::json& name, const nlohmann::json& args, bool ok);
void trace_event(std::string_view target, std::string_view name, const nlohmann::ordered_json& payload);

/// Milliseconds since the process started (steady clock).
double ms_since_start();

}  // namespace orlimo
