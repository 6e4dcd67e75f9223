/*
 * Checks the rules for how the local settings record and the sync service's copy meet. These cover
 * whether local changes still need sending, the compact sorted text used to compare records, and
 * how a service answer is read. They also cover how the answer's settings merge over the local
 * record, and how edits the user made during the exchange are laid back on top.
 */
#include "lib/rules/sync_rules.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

using nlohmann::json;

// Pending needs a local change strictly later than the sync time and a kept text that differs from
// the local one; a missing kept text counts as different once synced_at is set. With synced_at 0
// and no text, nothing is pending, whatever the change time.
TEST(LocalChangesPending, AllThreeConditions) {
  struct Case {
    std::optional<std::string> synced_json;
    std::uint64_t synced_at;
    std::uint64_t local_changed_at;
    bool pending;
  };
  const std::string local = R"({"theme":"dark"})";
  const Case cases[] = {
      {std::nullopt, 0, 0, false},                // never synced: the first sync takes the service's
      {std::nullopt, 0, 500, false},              // … even after a change
      {R"({"theme":"light"})", 100, 200, true},   // changed after the sync
      {std::nullopt, 100, 200, true},             // synced without a text kept
      {R"({"theme":"dark"})", 100, 200, false},   // the same record set again
      {R"({"theme":"light"})", 200, 100, false},  // changed before the sync
      {R"({"theme":"light"})", 200, 200, false},  // not after
  };
  for (const auto& c : cases) {
    const Account a{"t", "n", "e", c.synced_json, c.synced_at, c.local_changed_at};
    EXPECT_EQ(local_changes_pending(a, local), c.pending)
        << c.synced_json.value_or("null") << " " << c.synced_at << " " << c.local_changed_at;
  }
}

// Keys are sorted by byte, so "Z" comes before "a", nested objects are sorted too, and no
// whitespace is written.
TEST(CompactText, ByteOrderNoSpaces) {
  EXPECT_EQ(compact_text(json::parse(R"({"zone": "UTC", "Z": [1, 2], "a": {"y": 1, "x": null}})")),
            R"({"Z":[1,2],"a":{"x":null,"y":1},"zone":"UTC"})");
}

// settings_member gives the "settings" member of an object body, else null. push_result gives the
// same for any body that parses as JSON, even "5" or an array. It falls back to the local record
// only when the body is absent or does not parse.
TEST(Answers, SettingsMemberAndPushResult) {
  const json local = {{"zone", "auto"}};
  struct Case {
    std::optional<std::string> body;
    json member;  // settings_member
    json pushed;  // push_result
  };
  const Case cases[] = {
      {R"({"settings":{"zone":"Asia/Tokyo"},"other":1})", {{"zone", "Asia/Tokyo"}}, {{"zone", "Asia/Tokyo"}}},
      {R"({"settings":null})", nullptr, nullptr},
      {R"({"other":1})", nullptr, nullptr},
      {R"([{"settings":1}])", nullptr, nullptr},
      {"5", nullptr, nullptr},
      {"<html>oops</html>", nullptr, local},
      {"", nullptr, local},
      {std::nullopt, nullptr, local},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_member(c.body), c.member) << c.body.value_or("<none>");
    EXPECT_EQ(push_result(c.body, local), c.pushed) << c.body.value_or("<none>");
  }
}

// Each top-level member of the result replaces the local one whole, arrays included, and local
// members the result lacks are kept. A result or local record that is not an object leaves the
// local record unchanged.
TEST(MergeSettings, MemberByMemberOverLocal) {
  struct Case {
    json local, result, merged;
  };
  const Case cases[] = {
      {{{"zone", "auto"}, {"theme", "dark"}}, {{"zone", "Asia/Tokyo"}}, {{"zone", "Asia/Tokyo"}, {"theme", "dark"}}},
      {{{"zone", "auto"}}, {{"zone", "auto"}, {"hour12", true}}, {{"zone", "auto"}, {"hour12", true}}},
      {{{"extraZones", {"A", "B"}}}, {{"extraZones", json::array()}}, {{"extraZones", json::array()}}},  // whole
      {{{"zone", "auto"}}, nullptr, {{"zone", "auto"}}},
      {{{"zone", "auto"}}, json::array({1}), {{"zone", "auto"}}},
      {json::array({1, 2}), {{"zone", "UTC"}}, json::array({1, 2})},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_settings(c.local, c.result), c.merged) << c.result.dump();
}

// A member that differs between before and now, or that only now has, takes now's value, and one
// now dropped is removed. Members unchanged since before keep merged's value, and a now that is
// not an object is returned whole.
TEST(OverlayUserChanges, ChangesSinceTheCopyWin) {
  const json before = {{"zone", "auto"}, {"theme", "dark"}, {"hour12", false}};
  const json merged = {{"zone", "Asia/Tokyo"}, {"theme", "dark"}, {"hour12", false}};
  struct Case {
    json now, out;
  };
  const Case cases[] = {
      {before, merged},  // no change meanwhile
      {{{"zone", "auto"}, {"theme", "light"}, {"hour12", false}},
       {{"zone", "Asia/Tokyo"}, {"theme", "light"}, {"hour12", false}}},  // both sides kept
      {{{"zone", "Europe/Paris"}, {"theme", "dark"}, {"hour12", false}},
       {{"zone", "Europe/Paris"}, {"theme", "dark"}, {"hour12", false}}},  // the user's newer value wins
      {{{"zone", "auto"}, {"theme", "dark"}, {"hour12", false}, {"dateOrder", "dmy"}},
       {{"zone", "Asia/Tokyo"}, {"theme", "dark"}, {"hour12", false}, {"dateOrder", "dmy"}}},  // added
      {{{"zone", "auto"}, {"theme", "dark"}}, {{"zone", "Asia/Tokyo"}, {"theme", "dark"}}},    // removed
      {json::array({1}), json::array({1})},  // not an object: the whole change
  };
  for (const auto& c : cases) EXPECT_EQ(overlay_user_changes(merged, before, c.now), c.out) << c.now.dump();
}

}  // namespace
}  // namespace orlimo
