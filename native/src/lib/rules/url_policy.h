// Where the webviews may go and what open_url may open.
#pragma once

#include <string_view>

namespace orlimo {

/// Whether open_url may open `url`: it begins with the maker-site prefix, byte for byte.
bool url_allowed(std::string_view url);

/// Whether `uri` is one of the app's own pages (the only ones the command bridge answers).
bool is_app_page(std::string_view uri);

/// Whether a webview may navigate to `uri`: the app's own pages and the empty documents only.
bool navigation_allowed(std::string_view uri);

}  // namespace orlimo
