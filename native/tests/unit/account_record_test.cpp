/*
 * Pins the stored account text and its reading. account_text writes six keys in a fixed order with
 * no spaces, and parse_account reads that text back. parse_account requires token, name and email
 * as strings and lets the three later keys default when absent. account_status_of exposes the
 * sign-in state and who is signed in, never the token. The round trip must keep synced_json byte
 * for byte.
 */
#include "lib/rules/account_record.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

TEST(AccountText, CompactWithTheSixKeysInOrder) {
  // Fields in order are token, name, email, synced_json, synced_at and local_changed_at; an absent
  // synced_json is written as null.
  Account a{"tok", "Ann", "ann@example.com", std::nullopt, 0, 0};
  EXPECT_EQ(account_text(a),
            R"({"token":"tok","name":"Ann","email":"ann@example.com","synced_json":null,"synced_at":0,)"
            R"("local_changed_at":0})");
  a.synced_json = R"({"zone":"Asia/Tokyo"})";
  // The largest uint64_t, which the expected text demands digit for digit; passing it through a
  // double would round it to 18446744073709551616.
  a.synced_at = 18446744073709551615u;
  a.local_changed_at = 1730793600123;
  EXPECT_EQ(account_text(a),
            R"({"token":"tok","name":"Ann","email":"ann@example.com","synced_json":"{\"zone\":\"Asia/Tokyo\"}",)"
            R"("synced_at":18446744073709551615,"local_changed_at":1730793600123})");
  EXPECT_EQ(parse_account(account_text(a))->synced_json, a.synced_json);
}

TEST(ParseAccount, ReadingRules) {
  struct Case {
    const char* text;
    bool valid;
    // These defaults are what a record that omits the three optional keys must parse to.
    std::optional<std::string> synced_json = std::nullopt;
    std::uint64_t synced_at = 0;
    std::uint64_t local_changed_at = 0;
  };
  const Case cases[] = {
      {R"({"token":"t","name":"","email":""})", true},
      {R"({"token":"t","name":"n","email":"e","synced_json":null,"synced_at":0,"local_changed_at":0})", true},
      {R"({"token":"t","name":"n","email":"e","synced_json":"{}","synced_at":5,"local_changed_at":7,"x":[1]})", true,
       "{}", 5, 7},
      {R"({"token":"t","name":"n","email":"e","synced_at":18446744073709551615})", true, std::nullopt,
       18446744073709551615u},
      // Missing or mistyped required keys.
      {R"({"token":"t","name":"n"})", false},
      {R"({"name":"n","email":"e"})", false},
      {R"({"token":5,"name":"n","email":"e"})", false},
      {R"({"token":"t","name":null,"email":"e"})", false},
      // Optional keys of the wrong type or range.
      {R"({"token":"t","name":"n","email":"e","synced_json":{}})", false},
      {R"({"token":"t","name":"n","email":"e","synced_json":5})", false},
      {R"({"token":"t","name":"n","email":"e","synced_at":-1})", false},
      {R"({"token":"t","name":"n","email":"e","synced_at":1.5})", false},
      {R"({"token":"t","name":"n","email":"e","synced_at":18446744073709551616})", false},
      {R"({"token":"t","name":"n","email":"e","local_changed_at":"5"})", false},
      {R"({"token":"t","name":"n","email":"e","local_changed_at":null})", false},
      // Not a record at all.
      {R"({"token":"t","name":"n","email":"e")", false},
      {"[]", false},
      {"", false},
      {"{\"token\":\"t\xff\",\"name\":\"n\",\"email\":\"e\"}", false},
  };
  for (const auto& c : cases) {
    const auto a = parse_account(std::string(c.text));
    ASSERT_EQ(a.has_value(), c.valid) << c.text;
    if (!a) continue;
    EXPECT_EQ(a->synced_json, c.synced_json) << c.text;
    EXPECT_EQ(a->synced_at, c.synced_at) << c.text;
    EXPECT_EQ(a->local_changed_at, c.local_changed_at) << c.text;
  }
  // An absent text is simply no account.
  EXPECT_FALSE(parse_account(std::nullopt));
}

TEST(AccountStatus, NameAndEmailOnlyNeverTheToken) {
  EXPECT_EQ(account_status_of(std::nullopt).dump(), R"({"signedIn":false})");
  // The token is given a distinctive value so its absence from the dump means something; the empty
  // name must still appear as a key.
  const Account a{"secret", "", "e@x", "{}", 1, 2};
  EXPECT_EQ(account_status_of(a).dump(), R"({"signedIn":true,"name":"","email":"e@x"})");
}

}  // namespace
}  // namespace orlimo
