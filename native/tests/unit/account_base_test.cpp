#include "lib/rules/account_base.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

TEST(AccountBase, HttpsOrPlainHttpOnLoopback) {
  struct Case {
    const char* value;
    // nullopt means the value must be refused; otherwise this is the normalized base expected
    // back.
    std::optional<std::string> base;
  };
  const Case cases[] = {
      {"https://fenwyck.com", "https://fenwyck.com"},
      {"https://fenwyck.com/", "https://fenwyck.com"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
      {"https://accounts.example/prefix", "https://accounts.example/prefix"},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"http://localhost:1", "http://localhost:1"},
      {"http://127.0.0.1:65535/", "http://127.0.0.1:65535"},
      // Refused: a token in clear off the machine, or addresses that only look like loopback.
      {"http://fenwyck.com", std::nullopt},
      {"http://10.0.0.2:8787", std::nullopt},
      {"http://127.0.0.1", std::nullopt},
      {"http://127.0.0.1:", std::nullopt},
      {"http://127.0.0.1:0", std::nullopt},
      {"http://127.0.0.1:65536", std::nullopt},
      {"http://127.0.0.1:80@evil.example", std::nullopt},
      {"http://127.0.0.1.evil.example:80", std::nullopt},
      {"http://localhost:80/x", std::nullopt},
      {"HTTP://127.0.0.1:80", std::nullopt},
      {"https://", std::nullopt},
      {"https:///x", std::nullopt},
      {"https://a b", std::nullopt},
      {"https://a?x", std::nullopt},
      {"ftp://127.0.0.1:21", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming c.value names the failing row, since the two optionals alone would not show which
  // input was read.
  for (const auto& c : cases) EXPECT_EQ(allowed_account_base(c.value), c.base) << c.value;
}

}  // namespace
}  // namespace orlimo
