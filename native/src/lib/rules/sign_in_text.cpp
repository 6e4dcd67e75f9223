/*
 * Holds the pieces of the browser sign-in round trip. It builds the start address from a base64url
 * challenge and the loopback callback, reads the callback's request line and query, and writes the
 * HTTP answer with its result page. Text from the request is repaired by the selection's UTF-8
 * decoding, so is_utf8 and utf8_lossy share its rules.
 */
#include "lib/rules/sign_in_text.h"

#include <algorithm>

#include "lib/rules/selection_text.h"

namespace orlimo {

// This is base64url without padding. Each 3 bytes give 4 characters, and a tail of 1 or 2 bytes
// gives 2 or 3, so "Ma" becomes "TWE". The reserve matches that length.
std::string base64url(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift : {18, 12, 6, 0}) out += alphabet[(v >> shift) & 63];
  }
  // A missing low byte counts as zero, and only the characters that carry input bits are written.
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const unsigned v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0u);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (rest == 2) out += alphabet[(v >> 6) & 63];
  }
  return out;
}

std::string callback_address(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/auth"; }

std::string start_address(std::string_view base, std::uint16_t port, std::string_view challenge,
                          std::string_view state) {
  std::string encoded;
  for (char c : callback_address(port)) {
    if (c == ':')
      encoded += "%3A";
    else if (c == '/')
      encoded += "%2F";
    else
      encoded += c;
  }
  std::string s(base);
  s += "/api/auth/google/start?app=orlimo&platform=linux&return=";
  s += encoded;
  s += "&challenge=";
  // The challenge and state are appended as given, with no escaping.
  s += challenge;
  s += "&app_state=";
  s += state;
  return s;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// One repair for every text that comes from outside, the one the selection goes through: the same bytes
// read the same in the card, the sign-in callback and `orlimo convert`.
bool is_utf8(std::string_view bytes) { return decode_utf8_lossy(bytes) == bytes; }

std::string utf8_lossy(std::string_view bytes) { return decode_utf8_lossy(bytes); }

std::string form_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Decoded escapes such as "%FF" can produce invalid UTF-8, which is repaired here.
  return utf8_lossy(bytes);
}

// The first piece named exactly name wins. Names are compared without decoding, and a piece
// without '=' is skipped. Asking for "b" in "a=1&b=x+y" gives "x y".
std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (const std::size_t eq = piece.find('='); eq != std::string_view::npos && piece.substr(0, eq) == name)
      return form_decode(piece.substr(eq + 1));
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

RequestTarget request_target(std::string_view line) {
  // A request line that is not valid UTF-8 gives an empty target.
  if (!is_utf8(line)) return {};
  constexpr std::string_view space = " \t\n\r\f\v";
  std::string_view target;
  // The second whitespace-separated word is the target, so "GET /auth?code=1 HTTP/1.1" gives path
  // "/auth" and query "code=1". A line with fewer than two words gives an empty target.
  for (int word = 0; word < 2; ++word) {
    const std::size_t start = line.find_first_not_of(space);
    if (start == std::string_view::npos) return {};
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(space), line.size());
    target = line.substr(0, end);
    line.remove_prefix(end);
  }
  // The target is split at the first '?'. A target without one has no query at all, which differs
  // from an empty query after a bare "?".
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {std::string(target), std::nullopt};
  return {std::string(target.substr(0, q)), std::string(target.substr(q + 1))};
}

namespace {

// The page the browser is left on: the heading says how the sign-in ended.
std::string result_page(std::string_view heading) {
  std::string page =
      "<!doctype html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Orlimo</title>\n"
      "<style>\n"
      "body{margin:0;min-height:100vh;display:grid;place-items:center;"
      "font:16px/1.5 system-ui,-apple-system,\"Segoe UI\",sans-serif;background:#FAFBFE;color:#1D1E20}\n"
      "@media (prefers-color-scheme:dark){body{background:#090A0C;color:#F4F6F8}}\n"
      "main{text-align:center;padding:24px}\n"
      "h1{font-size:24px;margin:0 0 8px}\n"
      "p{margin:0;opacity:.7}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<main>\n"
      "<h1>";
  // The heading is inserted without HTML escaping. Only the fixed headings from callback_response
  // are passed here.
  page += heading;
  page +=
      "</h1>\n"
      "<p>You can close this tab and go back to the app.</p>\n"
      "</main>\n"
      "</body>\n"
      "</html>\n";
  return page;
}

}  // namespace

std::string callback_response(CallbackAnswer kind) {
  // A cancelled sign-in is a page of its own too: the browser is not left on a bare "Not found".
  const std::string_view status = kind == CallbackAnswer::not_found ? "404 Not Found" : "200 OK";
  const std::string body = kind == CallbackAnswer::signed_in   ? result_page("You\u2019re signed in to Orlimo.")
                           : kind == CallbackAnswer::cancelled ? result_page("Sign-in to Orlimo was cancelled.")
                                                               : std::string("Not found");
  std::string r = "HTTP/1.1 ";
  r += status;
  // Content-Length counts the body's bytes. Connection: close ends the exchange after this single
  // answer.
  r += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  r += std::to_string(body.size());
  r += "\r\nConnection: close\r\n\r\n";
  r += body;
  return r;
}

}  // namespace orlimo
