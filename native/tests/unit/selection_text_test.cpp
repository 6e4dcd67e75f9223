/*
 * Tests how selected bytes become card text: lossy UTF-8 decoding, trimming, the length bound, and
 * the payload's JSON. Decoding replaces each maximal invalid subpart with the sequence in kFFFD;
 * selection_text then trims white space at both ends and refuses text that is empty or longer than
 * 300 scalar values.
 */
#include "lib/rules/selection_text.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

// A truncated sequence becomes one replacement, while overlong, surrogate and out-of-range forms
// and lone continuation bytes become one per byte; a NUL byte passes through.
TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, want;
  } const cases[] = {
      {"2024-11-05T08:00:00Z", "2024-11-05T08:00:00Z"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x95\x92", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x95\x92"},
      {"caf\xE9", "caf" + kFFFD},  // Latin-1 é
      {"\xE9t\xE9", kFFFD + "t" + kFFFD},
      {"\xE2\x82"
       "A",
       kFFFD + "A"},                                        // truncated sequence: one replacement
      {"\xE2\x82", kFFFD},                                  // truncated at the end
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // past U+10FFFF
      {"\x80\xBF", kFFFD + kFFFD},                          // lone continuations
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_utf8_lossy(c.in), c.want) << c.in;
}

TEST(SelectionText, TrimsAndBoundsLength) {
  const std::string a300(300, 'a');
  std::string e300;
  for (int i = 0; i < 300; ++i) e300 += "\xC3\xA9";  // 300 scalar values, 600 bytes
  struct Case {
    const char* name;
    std::string in;
    std::optional<std::string> want;
  } const cases[] = {
      {"spaces and a line break", "  1730793600\n", "1730793600"},
      {"Unicode white space both ends", "\xC2\xA0\xE3\x80\x80x y\xE2\x80\xA8\t", "x y"},
      {"inner white space kept", " a \xE2\x80\x83 b ", "a \xE2\x80\x83 b"},
      {"zero width space is not white space",
       "\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},
      {"only white space", " \t\r\n\xC2\x85", std::nullopt},
      {"empty", "", std::nullopt},
      {"exactly 300", a300, a300},
      {"300 after trimming", "  " + a300 + "\n", a300},
      {"301", a300 + "b", std::nullopt},
      {"300 non-ASCII letters", e300, e300},
      {"301 non-ASCII letters", e300 + "\xC3\xA9", std::nullopt},
      {"invalid bytes count as one replacement each", "\xE9" + std::string(299, 'a'), kFFFD + std::string(299, 'a')},
      {"16384 bytes of a long selection", std::string(16384, 'x'), std::nullopt},
  };
  // The bound counts scalar values after decoding and trimming, not bytes: 300 two-byte letters
  // pass, 301 fail, and an invalid byte plus 299 letters passes as one replacement and 299.
  for (const Case& c : cases) EXPECT_EQ(selection_text(c.in), c.want) << c.name;
}

TEST(SelectionPayload, WrittenInWireOrder) {
  // ordered_json keeps insertion order, so the dump shows the wire order, with a default app
  // written as an empty name and id.
  const nlohmann::ordered_json j = SelectionPayload{"1730793600", {500, 282, 1, 18, false}, true, false, {}};
  EXPECT_EQ(j.dump(), R"({"text":"1730793600","anchor":{"x":500.0,"y":282.0,"w":1.0,"h":18.0,"physical":false},)"
                      R"("force":true,"alt":false,"app":{"name":"","id":""}})");
}

}  // namespace
}  // namespace orlimo
