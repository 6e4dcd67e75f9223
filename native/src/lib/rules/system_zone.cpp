#include "lib/rules/system_zone.h"

#include <algorithm>

namespace orlimo {

std::optional<std::string> zone_name(std::string_view id) {
  if (id.starts_with(':')) id.remove_prefix(1);
  constexpr std::string_view folder = "zoneinfo/";
  if (const auto at = id.rfind(folder); at != std::string_view::npos) {
    id.remove_prefix(at + folder.size());
    // Debian's copies of the database under zoneinfo/, the same zones under the same names.
    for (std::string_view copy : {"posix/", "right/"})
      if (id.starts_with(copy)) id.remove_prefix(copy.size());
  }
  // The database's names: ASCII letters, digits and "/_+-", no empty part, no "." or ".." part.
  const bool plain = std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '+' || c == '-';
  });
  if (id.empty() || !plain || id.starts_with('/') || id.ends_with('/') || id.find("//") != std::string_view::npos)
    return std::nullopt;
  return std::string(id);
}

}  // namespace orlimo
