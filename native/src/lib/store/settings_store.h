// The settings file: the native core keeps the record and never looks inside it.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orlimo {

/// The file text of a record: two-space indent, members in byte order of their names (nlohmann's
/// object keeps them so), UTF-8 as is, no trailing newline.
std::string settings_text(const nlohmann::json& value);

/// The record a file text holds; `{}` when there is no text or it is not valid UTF-8 JSON. Any JSON
/// value that parses is taken unchanged.
nlohmann::json parse_settings(const std::optional<std::string>& text);

/// A first run is one where the settings file's path is unknown or the file does not exist.
bool is_first_run();

/// The record of the settings file, `{}` on any failure.
nlohmann::json load_settings();

/// Writes the record to the settings file, atomically; every failure is silent.
void save_settings(const nlohmann::json& value);

}  // namespace orlimo
