/*
 * Decides by a prefix or exact comparison of the raw string, with no parsing or normalising of the
 * address.
 */
#include "lib/rules/url_policy.h"

#include "lib/config.h"

namespace orlimo {

bool url_allowed(std::string_view url) { return url.starts_with(config::open_url_prefix); }

bool is_app_page(std::string_view uri) { return uri.starts_with(config::page_origin); }

bool navigation_allowed(std::string_view uri) {
  return is_app_page(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace orlimo
