/*
 * Exercises the command-line rules. parse_command_line turns arguments into a Command, an error
 * text for usage errors and, for convert, a ConvertOptions holding options and leftover words.
 * Also covered are the texts shown to the user, the language tag taken from the locale variables,
 * where the app module is looked for, and LineBuffer, which turns text fed in pieces into whole
 * lines.
 */
#include "lib/rules/command_line.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

// Lets each table row pass a plain vector of string_views.
CommandLine parse(const std::vector<std::string_view>& args) { return parse_command_line(args); }

TEST(CommandLine, TopLevel) {
  struct Case {
    std::vector<std::string_view> args;
    Command want;
    std::string error;
  };
  // Options are matched by their whole text, so --version=2 is not --version; convert --help wins
  // over a later bogus option, and --show-card refuses any trailing word.
  const Case cases[] = {
      {{}, Command::start, ""},
      {{"--version"}, Command::version, ""},
      {{"--help"}, Command::help, ""},
      {{"-h"}, Command::help, ""},
      {{"--bogus"}, Command::usage_error, "unknown option '--bogus'"},
      {{"--version=2"}, Command::usage_error, "unknown option '--version=2'"},
      {{"-x"}, Command::usage_error, "unknown option '-x'"},
      {{"conv"}, Command::usage_error, "unknown command 'conv'"},
      {{"convert"}, Command::convert, ""},
      {{"convert", "--help", "--bogus"}, Command::convert_help, ""},
      {{"--show-card"}, Command::show_card, ""},
      {{"--show-card", "now"}, Command::usage_error, "option '--show-card' takes no arguments"},
  };
  for (const auto& c : cases) {
    const auto got = parse(c.args);
    // c.error labels the row in the failure output; for accepted rows it is empty.
    EXPECT_EQ(got.command, c.want) << c.error;
    EXPECT_EQ(got.error, c.error);
  }
}

TEST(CommandLine, ConvertOptionsAndWords) {
  struct Case {
    std::vector<std::string_view> args;
    // Aggregate order is zone, unit, date order, JSON flag and words.
    ConvertOptions want;
  };
  using W = std::vector<std::string>;
  // Repeating --dmy is no error; only mixing it with --mdy is, as the next test shows.
  const Case cases[] = {
      {{"convert", "1730793600"}, {{}, {}, {}, false, W{"1730793600"}}},
      // Options may follow the words, with the value apart or after '='.
      {{"convert", "Nov", "5", "--zone", "Asia/Tokyo", "--unit=ms", "--json"},
       {"Asia/Tokyo", "ms", {}, true, W{"Nov", "5"}}},
      {{"convert", "--zone=", "x"}, {"", {}, {}, false, W{"x"}}},
      {{"convert", "--dmy", "--dmy", "05/11/2024"}, {{}, {}, "DMY", false, W{"05/11/2024"}}},
      {{"convert", "--mdy"}, {{}, {}, "MDY", false, W{}}},
      // Negative numbers and offsets are text, as is a lone "-"; after "--" everything is.
      {{"convert", "-86400"}, {{}, {}, {}, false, W{"-86400"}}},
      {{"convert", "08:00", "-0500", "-"}, {{}, {}, {}, false, W{"08:00", "-0500", "-"}}},
      {{"convert", "--", "--json", "-x"}, {{}, {}, {}, false, W{"--json", "-x"}}},
      // The value of --zone is taken whatever it looks like; the engine judges it.
      {{"convert", "--zone", "--json"}, {"--json", {}, {}, false, W{}}},
  };
  // Each field is compared on its own, so a failure names the field that differs.
  for (const auto& c : cases) {
    const auto got = parse(c.args);
    ASSERT_EQ(got.command, Command::convert) << got.error;
    EXPECT_EQ(got.convert.zone, c.want.zone);
    EXPECT_EQ(got.convert.unit, c.want.unit);
    EXPECT_EQ(got.convert.date_order, c.want.date_order);
    EXPECT_EQ(got.convert.json, c.want.json);
    EXPECT_EQ(got.convert.words, c.want.words);
  }
}

TEST(CommandLine, ConvertUsageErrorsNameTheArgument) {
  // An empty value after '=' is judged as a unit and reported as '', unlike a bare trailing
  // --unit, which is reported as missing its value.
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{"convert", "--zone"}, "option '--zone' needs a value"},
      {{"convert", "1", "--unit"}, "option '--unit' needs a value"},
      {{"convert", "--unit", "sec", "1"}, "unknown unit 'sec' for '--unit' (auto, s, ms, us or ns)"},
      {{"convert", "--unit="}, "unknown unit '' for '--unit' (auto, s, ms, us or ns)"},
      {{"convert", "--json=yes"}, "option '--json' takes no value"},
      {{"convert", "--dmy", "--mdy"}, "options '--dmy' and '--mdy' exclude each other"},
      {{"convert", "1730793600", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"convert", "-z"}, "unknown option '-z'"},
  };
  for (const auto& [args, error] : cases) {
    const auto got = parse(args);
    EXPECT_EQ(got.command, Command::usage_error) << error;
    EXPECT_EQ(got.error, error);
  }
}

TEST(CommandLine, TextsForTheUser) {
  // The version text is pinned exactly, while the usage texts are only required to mention each
  // option, so their wording can change.
  EXPECT_EQ(version_text(), "Orlimo 0.1.2");
  for (const char* want : {"--help", "--version", "--show-card", "convert"})
    EXPECT_NE(usage_text().find(want), std::string::npos);
  for (const char* want : {"--zone", "--unit", "--dmy", "--mdy", "--json"})
    EXPECT_NE(convert_usage_text().find(want), std::string::npos) << want;
  // Words are joined with single spaces and keep any punctuation they carry; no words gives an
  // empty string.
  EXPECT_EQ(join_words({"Nov", "5,", "2024"}), "Nov 5, 2024");
  EXPECT_EQ(join_words({}), "");
}

TEST(LanguageTag, FromTheLocaleVariables) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::optional<std::string> want;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG. The part after '.' or '@' is dropped and
  // '_' becomes '-', so de_DE.UTF-8@euro gives de-DE; C and POSIX pass through unchanged.
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de-DE"}, {nullptr, nullptr, "de_DE.UTF-8@euro", "de-DE"},
      {nullptr, nullptr, "sr_RS@latin", "sr-RS"}, {"en_GB.UTF-8", "fr_FR", "de_DE", "en-GB"},
      {"", "fr_FR.UTF-8", "de_DE", "fr-FR"},  // an empty variable counts as unset
      {nullptr, nullptr, "C.UTF-8", "C"},         {nullptr, nullptr, "POSIX", "POSIX"},
      {nullptr, nullptr, nullptr, std::nullopt},  {"", "", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(language_tag(c.lc_all, c.lc_messages, c.lang), c.want);
}

TEST(AppModule, BesideTheBinaryThenUnderItsPrefix) {
  using V = std::vector<std::string>;
  // The second path climbs one folder above the binary's folder and enters lib/orlimo, so /usr/bin
  // gives /usr/lib/orlimo.
  EXPECT_EQ(app_module_paths("/usr/bin/orlimo"), (V{"/usr/bin/orlimo-app.so", "/usr/lib/orlimo/orlimo-app.so"}));
  EXPECT_EQ(app_module_paths("/home/u/src/orlimo/build/orlimo"),
            (V{"/home/u/src/orlimo/build/orlimo-app.so", "/home/u/src/orlimo/lib/orlimo/orlimo-app.so"}));
  EXPECT_EQ(app_module_paths("orlimo"), V{});  // no folder: nowhere to look
}

TEST(LineBuffer, LinesAcrossPieces) {
  LineBuffer b;
  std::vector<std::string> got;
  // "a\nb" yields a and holds b, "c" extends it to bc at the next newline, and the empty piece
  // changes nothing; "\r" stays in its line because only '\n' ends one.
  for (std::string_view piece : {"a\nb", "c", "", "\n\nlong", " line\r\nlast"}) {
    b.push(piece);
    while (auto line = b.next()) got.push_back(*line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "bc", "", "long line\r"}));
  // finish hands over the unterminated tail once, then nullopt.
  EXPECT_EQ(b.finish(), "last");
  EXPECT_EQ(b.finish(), std::nullopt);

  LineBuffer ends_clean;
  ends_clean.push("x\n");
  EXPECT_EQ(ends_clean.next(), "x");
  EXPECT_EQ(ends_clean.next(), std::nullopt);
  EXPECT_EQ(ends_clean.finish(), std::nullopt);  // no phantom empty line after a final newline
}

}  // namespace
}  // namespace orlimo
