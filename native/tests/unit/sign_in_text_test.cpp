/*
 * Checks the text pieces of the browser sign-in: base64url encoding, the loopback callback and
 * start addresses, query value lookup with form decoding, the split of an HTTP request line, and
 * the full responses the callback server sends. None of these touch the network; each case feeds a
 * fixed input and compares the exact output.
 */
#include "lib/rules/sign_in_text.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

// Output length without padding is ceil(4n/3): 1 byte gives 2 characters, 2 give 3, 3 give 4. The
// three high bytes produce only the two characters that differ from standard base64.
TEST(Base64Url, UrlSafeAlphabetWithoutPadding) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {std::string("\xfb\xff\xfe", 3), "-__-"},
      // RFC 7636 appendix B: the verifier's 32 octets.
      {std::string("\x74\x18\xdf\xb4\x97\x99\xe0\x25\x4f\xfa\x60\x7d\xd8\xad\xbb\xba\x16\xd4\x25\x4d\x69\xd6\xbf\xf0"
                   "\x5b\x58\x05\x58\x53\x84\x8d\x79",
                   32),
       "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64url(c.bytes), c.text);
  // 48 bytes are 16 groups of three, so 64 characters; 16 bytes are 5 groups plus one leftover
  // byte, so 20 + 2 = 22.
  EXPECT_EQ(base64url(std::string(48, '\x01')).size(), 64u);
  EXPECT_EQ(base64url(std::string(16, '\x01')).size(), 22u);
}

// The callback address is percent-encoded inside the start address, so its ":" and "/" appear as
// %3A and %2F. Challenge and state are appended as given, and a base that carries a port is kept
// unchanged.
TEST(StartAddress, CallbackEncodedThenChallengeAndState) {
  EXPECT_EQ(callback_address(43111), "http://127.0.0.1:43111/auth");
  EXPECT_EQ(start_address("https://fenwyck.com", 43111, "CH", "ST"),
            "https://fenwyck.com/api/auth/google/start?app=orlimo&platform=linux"
            "&return=http%3A%2F%2F127.0.0.1%3A43111%2Fauth&challenge=CH&app_state=ST");
  EXPECT_EQ(start_address("http://127.0.0.1:8787", 1, "c", "s"),
            "http://127.0.0.1:8787/api/auth/google/start?app=orlimo&platform=linux"
            "&return=http%3A%2F%2F127.0.0.1%3A1%2Fauth&challenge=c&app_state=s");
}

// Values are form-decoded: "+" becomes a space, valid %XX escapes become bytes, and malformed or
// cut-off escapes stay literal. Byte runs that are not valid UTF-8 become U+FFFD. Keys are
// compared raw and case-sensitively, and the first piece with "=" and a matching key wins.
TEST(QueryValue, LookupAndFormDecoding) {
  struct Case {
    const char* query;
    const char* name;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"code=abc&app_state=xyz", "code", "abc"},
      {"code=abc&app_state=xyz", "app_state", "xyz"},
      {"a+b=1&x=a+b", "x", "a b"},
      {"x=%41%4a%4A", "x", "AJJ"},
      {"x=100%", "x", "100%"},
      {"x=%4", "x", "%4"},
      {"x=%zz%", "x", "%zz%"},
      {"x=%C3%A9", "x", "\xC3\xA9"},
      {"x=%FF", "x", "\xEF\xBF\xBD"},
      {"x=a%E2%82", "x", "a\xEF\xBF\xBD"},
      {"x=%C3(", "x", "\xEF\xBF\xBD("},
      {"x=%ED%A0%80", "x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: each byte on its own
      {"x=1&x=2", "x", "1"},
      {"x&x=2", "x", "2"},    // a piece without "=" is skipped
      {"x=a=b", "x", "a=b"},  // only the first "=" splits
      {"x=", "x", ""},
      {"%78=1&x=2", "x", "2"},  // keys are not decoded
      {"x+y=1", "x y", std::nullopt},
      {"X=1", "x", std::nullopt},
      {"", "x", std::nullopt},
      {"&&x=3&", "x", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(query_value(c.query, c.name), c.value) << c.query << " / " << c.name;
}

// Leading spaces and tabs are skipped and the second word is taken; only its first "?" splits it.
// A bare "?" gives an empty query, which is distinct from none, and a line that is not UTF-8
// behaves as an empty one.
TEST(RequestTarget, SecondWordSplitAtFirstQuestionMark) {
  struct Case {
    std::string line;
    std::string path;
    std::optional<std::string> query;
  };
  const Case cases[] = {
      {"GET /auth?code=a&app_state=b HTTP/1.1\r\n", "/auth", "code=a&app_state=b"},
      {"GET /auth HTTP/1.1\r\n", "/auth", std::nullopt},
      {"GET /auth? HTTP/1.1\r\n", "/auth", ""},
      {"GET /a?b?c HTTP/1.1\n", "/a", "b?c"},
      {"  GET\t/auth?x=1  HTTP/1.1", "/auth", "x=1"},
      {"GET\n", "", std::nullopt},
      {"", "", std::nullopt},
      {"GET /auth?x=\xff HTTP/1.1\r\n", "", std::nullopt},  // not UTF-8: an empty line
      {"GET /favicon.ico HTTP/1.1\r\n", "/favicon.ico", std::nullopt},
  };
  for (const auto& c : cases) {
    const RequestTarget t = request_target(c.line);
    EXPECT_EQ(t.path, c.path) << c.line;
    EXPECT_EQ(t.query, c.query) << c.line;
  }
}

// The 404 response is compared whole. The two pages are checked by parts: Content-Length must
// equal the body's byte length, which counts the three-byte apostrophe in the signed-in heading as
// three.
TEST(CallbackResponse, FramedWithTheBodysByteLength) {
  EXPECT_EQ(callback_response(CallbackAnswer::not_found),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 9\r\n"
            "Connection: close\r\n\r\nNot found");
  const std::pair<CallbackAnswer, const char*> pages[] = {
      {CallbackAnswer::signed_in, "<h1>You\xE2\x80\x99re signed in to Orlimo.</h1>"},
      {CallbackAnswer::cancelled, "<h1>Sign-in to Orlimo was cancelled.</h1>"},
  };
  for (const auto& [kind, heading] : pages) {
    const std::string ok = callback_response(kind);
    const std::size_t split = ok.find("\r\n\r\n");
    const std::string body = ok.substr(split + 4);
    EXPECT_TRUE(ok.starts_with("HTTP/1.1 200 OK\r\n")) << ok;
    EXPECT_NE(ok.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(body.find("<title>Orlimo</title>"), std::string::npos);
    EXPECT_NE(body.find(heading), std::string::npos) << body;
    EXPECT_NE(body.find("You can close this tab and go back to the app."), std::string::npos);
  }
}

}  // namespace
}  // namespace orlimo
