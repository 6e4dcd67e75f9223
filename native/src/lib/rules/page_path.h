// Which file a request for an app page names, and the type it is served with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// The page file named by a request path ("/card.html" → "card.html"): segments of letters, digits,
/// '.', '-' and '_' only, none empty, "." or "..". Anything else — a percent escape, a backslash, NUL,
/// an empty segment or a trailing '/' — names no file, so neither the web directory nor the resource
/// tree can be left, however the path was spelt.
std::optional<std::string> page_file(std::string_view path);

/// The MIME type for a page file by its extension; "application/octet-stream" for any other.
std::string_view mime_type(std::string_view name);

}  // namespace orlimo
