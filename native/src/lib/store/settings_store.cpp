/*
 * Ties the settings path to the file helpers: existence decides a first run, loading parses the
 * file's text, and saving writes it atomically.
 */
#include "lib/store/settings_store.h"

#include <sys/stat.h>

#include "lib/store/files.h"
#include "lib/store/paths.h"

namespace orlimo {

using nlohmann::json;

bool is_first_run() {
  auto path = settings_path();
  struct stat st {};
  // Any stat failure counts as a first run, not only a missing file.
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
