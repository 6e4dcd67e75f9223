// The texts of a browser sign-in: the encodings of its secrets, the start address the browser opens,
// and the loopback callback's request reading, query lookup and answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// Base64 with the URL-safe alphabet and no "=" padding.
std::string base64url(std::string_view bytes);

/// "http://127.0.0.1:PORT/auth".
std::string callback_address(std::uint16_t port);

/// The service's sign-in start address for a listener on `port`: the callback address goes in with
/// ":" and "/" percent-encoded, the challenge and the state as they are (base64url needs no escaping).
std::string start_address(std::string_view base, std::uint16_t port, std::string_view challenge,
                          std::string_view state);

/// Whether `bytes` is well-formed UTF-8.
bool is_utf8(std::string_view bytes);

/// `bytes` as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

/// HTML form decoding: "+" is a space, "%" and two hex digits is that byte, any other "%" stays.
/// The result is taken as UTF-8 (lossy).
std::string form_decode(std::string_view value);

/// The decoded value of the first "&"-separated piece whose key (before its first "=", not decoded)
/// is `name`; pieces without "=" are skipped. None when no piece matches.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

struct RequestTarget {
  std::string path;
  std::optional<std::string> query;  // none when the target has no "?"
};

/// The target of an HTTP request line (its second word, empty when absent), split at its first "?".
/// A line that is not UTF-8 counts as empty.
RequestTarget request_target(std::string_view line);

/// How the callback listener answers a request: the sign-in's own callback with a code (signed in) or
/// without one (cancelled), or anything else (not found).
enum class CallbackAnswer { signed_in, cancelled, not_found };

/// A whole HTTP/1.1 answer of the callback listener: 200 with a page that says how the sign-in ended, or
/// 404 "Not found".
std::string callback_response(CallbackAnswer kind);

}  // namespace orlimo
