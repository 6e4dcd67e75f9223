/*
 * Maps a request path to a page file name by checking each '/'-separated segment, and picks a MIME
 * type from the file extension.
 */
#include "lib/rules/page_path.h"

namespace orlimo {

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

}  // namespace

std::optional<std::string> page_file(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  const std::string_view name = path.substr(1);
  std::size_t start = 0;
  // Each pass handles one segment, and after the last one start becomes name.size() + 1, which
  // ends the loop. A path of "/" or one ending in '/' yields an empty segment and is refused.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
    for (char c : seg)
      if (!name_char(c)) return std::nullopt;
    start = end + 1;
  }
  return std::string(name);
}

std::string_view mime_type(std::string_view name) {
  struct Type {
    std::string_view ext;
    std::string_view mime;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},       {".woff2", "font/woff2"},
  };
  // The first extension in table order that ends the name wins, so "app.min.js" gives
  // text/javascript.
  for (const auto& t : types)
    if (name.ends_with(t.ext)) return t.mime;
  return "application/octet-stream";
}

}  // namespace orlimo
