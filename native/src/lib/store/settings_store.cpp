#include "settings_store.h"

#include <sys/stat.h>

#include "files.h"
#include "paths.h"

namespace orlimo {

using nlohmann::json;

std::string settings_text(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

json parse_settings(const std::optional<std::string>& text) {
  if (!text) return json::object();
  json value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return json::object();
  return value;
}

bool is_first_run() {
  auto path = settings_path();
  struct stat st {};
  return !path || ::stat(path->c_str(), &st) != 0;
}

json load_settings() {
  auto path = settings_path();
  if (!path) return json::object();
  return parse_settings(read_file(*path));
}

void save_settings(const json& value) {
  if (auto path = settings_path()) write_file_atomic(*path, settings_text(value));
}

}  // namespace orlimo
