/*
 * Writes the settings record as JSON text and reads it back without looking at its content.
 */
#include "lib/rules/settings_text.h"

namespace orlimo {

using nlohmann::json;

// With error_handler_t::replace, a string holding invalid UTF-8 is written with replacements
// instead of throwing.
std::string settings_text(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

json parse_settings(const std::optional<std::string>& text) {
  if (!text) return json::object();
  json value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return json::object();
  return value;
}

}  // namespace orlimo
