// The settings file's text: the native core keeps the record and never looks inside it.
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

}  // namespace orlimo
