// The one HTTP client of the process, for every call to the account service: 20 s in all per request
// (resolving, connecting, TLS and the whole answer), at most 5 redirects, TLS 1.2 or newer with
// certificates checked against the system's trust store. Checking is never switched off; the
// stand-in service in tests is plain HTTP on loopback instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// The base address every path is appended to: ORLIMO_ACCOUNT_BASE when set, else the maker's site.
const std::string& account_base();

/// Why ORLIMO_ACCOUNT_BASE cannot be used, naming the variable; none when it is unset or allowed.
/// Start-up refuses to run with a bad value rather than fall back silently.
std::optional<std::string> account_base_problem();

struct HttpResult {
  long status = 0;                  // 0: no answer (no connection, time-out, TLS refused)
  std::optional<std::string> body;  // the whole answer, when one came with a status below 400
  bool ok() const { return body.has_value(); }
};

struct HttpRequest {
  std::string_view method;           // "GET", "PUT", "POST"
  std::string_view path;             // appended to the base address
  std::optional<std::string> token;  // sent as "Authorization: Bearer …"
  std::optional<std::string> json;   // body, sent as application/json
};

/// Sends one request and waits for its whole answer (at most 20 s). Safe from any thread.
HttpResult http_send(const HttpRequest& request);

}  // namespace orlimo
