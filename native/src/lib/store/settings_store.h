// The settings file in the per-user configuration directory.
#pragma once

#include <nlohmann/json.hpp>

#include "lib/rules/settings_text.h"

namespace orlimo {

/// A first run is one where the settings file's path is unknown or the file does not exist.
bool is_first_run();

/// The record of the settings file, `{}` on any failure.
nlohmann::json load_settings();

/// Writes the record to the settings file, atomically; every failure is silent.
void save_settings(const nlohmann::json& value);

}  // namespace orlimo
