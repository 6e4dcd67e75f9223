/*
 * Covers the bridge's decoding of command messages without running any command. parse_message
 * turns raw text into JSON, giving null for broken text, nesting past a depth limit or lone
 * surrogate escapes, and message_error explains each such refusal. prepare_call looks the command
 * up in the real table and decodes its arguments. It yields either a command or an error naming
 * the command and the key. ArgReader decodes argument records strictly and keeps the first
 * failure.
 */
#include "lib/bridge/commands.h"

#include <gtest/gtest.h>

#include "lib/bridge/shell_commands.h"

namespace orlimo {
namespace {

using nlohmann::json;

// Decoding runs nothing, so every row of the real table can be checked here without a display.
TEST(PrepareCall, ArgumentErrorsNameTheCommandAndTheKey) {
  struct Case {
    json message;
    std::vector<std::string> words;  // in the error text
  };
  // Lookup is exact and case-sensitive with no trimming. A message that is not an object with a
  // string cmd is malformed before any lookup, and args, when present, must be an object.
  const Case cases[] = {
      {{{"cmd", "open_url"}, {"args", json::object()}}, {"open_url", "url", "missing"}},
      {{{"cmd", "open_url"}, {"args", {{"url", 5}}}}, {"open_url", "url", "string"}},
      {{{"cmd", "set_autostart"}, {"args", {{"on", "yes"}}}}, {"set_autostart", "on", "boolean"}},
      {{{"cmd", "set_autostart"}, {"args", {{"on", 1}}}}, {"set_autostart", "on", "boolean"}},
      {{{"cmd", "set_settings"}, {"args", json::object()}}, {"set_settings", "value"}},
      {{{"cmd", "open_popup"}, {"args", {{"view", nullptr}}}}, {"open_popup", "view"}},
      {{{"cmd", "write_clipboard"}, {"args", {{"text", json::array()}}}}, {"write_clipboard", "text"}},
      {{{"cmd", "js_log"}, {"args", {{"message", "x"}}}}, {"js_log", "msg"}},
      {{{"cmd", "version"}, {"args", json::array()}}, {"version", "object"}},
      {{{"cmd", "nope"}}, {"nope", "not found"}},
      {{{"cmd", "Version"}}, {"Version", "not found"}},
      {{{"cmd", "version "}}, {"not found"}},
      {json::object(), {"malformed"}},
      {{{"cmd", 5}}, {"malformed"}},
      {json(nullptr), {"malformed"}},
      {json::array({"version"}), {"malformed"}},
  };
  for (const auto& c : cases) {
    Prepared p = prepare_call(c.message);
    // A refused call carries no command, only the error text.
    EXPECT_EQ(p.command, nullptr) << c.message.dump();
    for (const auto& w : c.words) EXPECT_NE(p.error.find(w), std::string::npos) << p.error << " lacks " << w;
  }
}

TEST(PrepareCall, GoodArgumentsDecodeAndExtraKeysAreIgnored) {
  // Unread keys are ignored and a command without arguments needs no args key; set_settings takes
  // any JSON value, null included, and open_url takes an empty string.
  const json good[] = {
      {{"cmd", "version"}},
      {{"cmd", "version"}, {"args", {{"extra", 1}}}},
      {{"cmd", "set_settings"}, {"args", {{"value", nullptr}}}},
      {{"cmd", "set_settings"}, {"args", {{"value", 5}}}},
      {{"cmd", "open_url"}, {"args", {{"url", ""}, {"more", true}}}},
      {{"cmd", "set_autostart"}, {"args", {{"on", false}}}},
      {{"cmd", "js_log"}, {"args", {{"msg", "x"}}}},
  };
  for (const auto& m : good) {
    Prepared p = prepare_call(m);
    EXPECT_NE(p.command, nullptr) << m.dump() << ": " << p.error;
  }
}

struct Point {
  double x, y;
};
// Decodes Point when ArgReader reads one; each field goes through require_number, so a wrong type
// is reported by its key.
void from_json(const json& j, Point& p) {
  p.x = require_number(j, "x");
  p.y = require_number(j, "y");
}

TEST(ArgReader, RecordsDecodeStrictlyAndTheFirstBadKeyWins) {
  // p fails first, and n, a numeric string, fails too; bad_key must still name p because the first
  // failure is kept.
  const json args = {{"p", {{"x", 1}, {"y", true}}}, {"n", "2"}, {"ok", {{"x", 1.5}, {"y", -2}}}};
  ArgReader a(args);
  Point ok = a.get<Point>("ok");
  EXPECT_FALSE(a.failed());
  EXPECT_EQ(ok.x, 1.5);
  a.get<Point>("p");  // true is not a number here, unlike nlohmann's own get<double>
  a.number("n");
  ASSERT_TRUE(a.failed());
  EXPECT_EQ(a.bad_key(), "p");
  EXPECT_NE(a.problem().find("`y` must be a number"), std::string::npos) << a.problem();
}

TEST(ParseMessage, RefusesNestingTooDeepAndBrokenJson) {
  // 200 nested arrays inside the two objects pass the depth limit of 128 that message_error
  // reports below; 100 stay within it.
  const std::string deep = "{\"cmd\":\"x\",\"args\":{\"v\":" + std::string(200, '[') + std::string(200, ']') + "}}";
  EXPECT_TRUE(parse_message(deep).is_null());
  const std::string ok = "{\"cmd\":\"x\",\"args\":{\"v\":" + std::string(100, '[') + std::string(100, ']') + "}}";
  EXPECT_TRUE(parse_message(ok).is_object());
  // Brackets inside strings, escaped quotes included, do not count.
  const std::string in_string = "{\"cmd\":\"" + std::string(300, '[') + "\\\"" + std::string(300, '{') + "\"}";
  EXPECT_TRUE(parse_message(in_string).is_object());
  EXPECT_TRUE(parse_message("{").is_null());
  EXPECT_TRUE(parse_message("{\"cmd\":\"\\ud800\"}").is_null());
  // Any JSON value parses here; needing an object with a cmd is left to prepare_call.
  EXPECT_EQ(parse_message("\"version\""), json("version"));
}

// JSON text can spell a lone surrogate as an escape, but no UTF-8 text can hold it: the call is refused
// with an error that says so and where, while paired escapes are ordinary text.
TEST(MessageError, ALoneSurrogateIsNamedWithTheCommandAndTheArgument) {
  struct Case {
    std::string text;
    std::vector<std::string> words;  // in the error text
  };
  // Errors name the command and the argument holding the bad string, even deep in a value or in an
  // object key. An unknown command is reported as not found instead, and text that is no call at
  // all is reported as a command message.
  const Case cases[] = {
      {R"({"cmd":"open_url","args":{"url":"https://x/\ud800"}})", {"open_url", "`url`", "lone", "\\ud800"}},
      {R"({"cmd":"write_clipboard","args":{"text":"a\uDFFFb"}})", {"write_clipboard", "`text`", "\\uDFFF"}},
      {R"({"cmd":"set_settings","args":{"value":{"zones":["x","\udc00\ud800"]}}})",
       {"set_settings", "`value`", "\\udc00"}},
      {R"({"cmd":"set_settings","args":{"value":{"\ud83d":1}}})", {"set_settings", "`value`", "\\ud83d"}},
      {R"({"cmd":"js_log","args":{"msg":"ok","\\ud800x":"\ud800"}})", {"js_log", "lone"}},
      {R"({"cmd":"ver\udbffsion"})", {"command name", "lone", "\\udbff"}},
      {R"({"cmd":"nope","args":{"x":"\ud800"}})", {"nope", "not found"}},
      {R"(["\ud800"])", {"command message", "lone"}},
      {std::string("{\"cmd\":\"x\",\"args\":{\"v\":") + std::string(200, '[') + "\"\\ud800\"" + std::string(200, ']') +
           "}}",
       {"deeper than 128"}},
      {"{", {"malformed"}},
      {R"({"cmd":"open_url","args":{"url":"\ud83d\ude00\u"}})", {"malformed"}},
  };
  for (const auto& c : cases) {
    // Each text must be refused by parse_message, and message_error must then say why.
    EXPECT_TRUE(parse_message(c.text).is_null()) << c.text;
    const std::string error = message_error(c.text);
    for (const auto& w : c.words) EXPECT_NE(error.find(w), std::string::npos) << error << " lacks " << w;
  }
  // A pair, and an escaped backslash before a "u", are no lone surrogates.
  EXPECT_EQ(parse_message(R"({"cmd":"x","args":{"t":"\ud83d\ude00 \\ud800"}})")["args"]["t"], "\U0001F600 \\ud800");
}

}  // namespace
}  // namespace orlimo
