/*
 * Checks an account base address: one trailing '/' is dropped, then spaces and control characters
 * refuse it; https needs a host and no query or fragment, while http passes only as a loopback
 * prefix followed by a bare port.
 */
#include "lib/rules/account_base.h"

#include <algorithm>

namespace orlimo {

namespace {

bool is_port(std::string_view s) {
  // At most five digits keep stoi within int range; '0' and '70000' still fail the range check
  // below.
  if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int port = std::stoi(std::string(s));
  return port >= 1 && port <= 65535;
}

}  // namespace

std::optional<std::string> allowed_account_base(std::string_view value) {
  if (value.ends_with('/')) value.remove_suffix(1);
  // Addresses go into request lines and headers: no spaces or control characters.
  if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
    return std::nullopt;
  if (value.starts_with("https://")) {
    const std::string_view rest = value.substr(8);
    if (rest.empty() || rest.front() == '/' || rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    return std::string(value);
  }
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:"})
    if (value.starts_with(host) && is_port(value.substr(host.size()))) return std::string(value);
  return std::nullopt;
}

}  // namespace orlimo
