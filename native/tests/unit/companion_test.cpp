/*
 * Checks the rules for the shell companion. companion_outcome turns a selection report, the card's
 * state and whether the selection is the app's own into the trimmed text to keep and an optional
 * pill. companion_uuid_for picks the extension's uuid from the shell version. companion_state
 * folds facts about the extension into one state, which has a name and a help text.
 */
#include "lib/rules/companion.h"

#include <gtest/gtest.h>

#include <string>

namespace orlimo {
namespace {

// A card shown at (100, 100), 300 x 200 physical pixels, on a scale-1 monitor.
const CardState kShown{true, Rect{100, 100, 300, 200}, 1};
// A hidden card, so any release position counts as outside it.
const CardState kHidden{};

struct OutcomeCase {
  const char* name;
  CompanionReport report;
  CardState card;
  bool own;
  std::optional<std::string> want_text;
  bool want_pill;
};

TEST(CompanionOutcome, Table) {
  const std::string long_text(301, '7');
  // Report fields are the text, an over-cap flag, the release x and y, and whether a drag ended.
  // (450, 150) lies past the shown card's right edge at 100 + 300, and (150, 150) lies inside it.
  const OutcomeCase cases[] = {
      {"a drag's end pops the pill", {"  1730793600\n", false, 470, 222, true}, kHidden, false, "1730793600", true},
      {"a change without a drag only feeds the forced read",
       {"1730793600", false, 5, 5, false},
       kHidden,
       false,
       "1730793600",
       false},
      {"over the cap: nothing to show, nothing kept", {"", true, 5, 5, true}, kHidden, false, std::nullopt, false},
      {"too long by Orlimo's own count", {long_text, false, 5, 5, true}, kHidden, false, std::nullopt, false},
      {"only white space", {" \n\t", false, 5, 5, true}, kHidden, false, std::nullopt, false},
      {"released inside the shown card", {"1730793600", false, 150, 150, true}, kShown, false, "1730793600", false},
      {"released outside the shown card", {"1730793600", false, 450, 150, true}, kShown, false, "1730793600", true},
      {"Orlimo's own selection", {"1730793600", false, 5, 5, true}, kHidden, true, "1730793600", false},
  };
  for (const auto& c : cases) {
    const auto out = companion_outcome(c.report, c.card, c.own);
    EXPECT_EQ(out.last_text, c.want_text) << c.name;
    EXPECT_EQ(out.pill.has_value(), c.want_pill) << c.name;
  }
}

TEST(CompanionOutcome, PillSitsAtTheReleaseLikeTheWatchers) {
  // The scale of 2 comes from a card that is not shown, so the anchor uses the monitor scale even
  // then; a pill raised by a drag is not forced.
  const auto out = companion_outcome({"1730793600", false, 1000, 600, true}, CardState{false, {}, 2}, false);
  ASSERT_TRUE(out.pill);
  EXPECT_EQ(out.pill->anchor, selection_anchor(1000, 600, 2));
  EXPECT_FALSE(out.pill->force);
}

TEST(CompanionUuid, SplitsAtShell45) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"43.9", kCompanionLegacyUuid}, {"44.0", kCompanionLegacyUuid}, {"45.2", kCompanionUuid},
      {"46.rc", kCompanionUuid},      {"", kCompanionUuid},           {"garbage", kCompanionUuid},
  };
  // Versions below 45 get the legacy uuid; any other text, empty or unparsable included, gets the
  // current one.
  for (const auto& [version, want] : cases) EXPECT_EQ(companion_uuid_for(version), want) << version;
}

struct StateCase {
  const char* name;
  CompanionFacts facts;
  CompanionState want;
};

TEST(CompanionStateTest, Table) {
  // gnome_wayland, live, user_extensions_enabled, shell_state, installed
  const StateCase cases[] = {
      {"X11 or another desktop", {false, false, true, 0, true}, CompanionState::not_needed},
      {"it said hello", {true, true, true, 0, true}, CompanionState::working},
      {"enabled, not heard yet", {true, false, true, 1, true}, CompanionState::working},
      {"the shell reports an error", {true, false, true, 3, true}, CompanionState::failed},
      {"not made for this shell", {true, false, true, 4, true}, CompanionState::failed},
      {"extensions switched off", {true, false, false, 2, true}, CompanionState::extensions_off},
      {"disabled", {true, false, true, 2, true}, CompanionState::disabled},
      {"loaded, never enabled", {true, false, true, 6, true}, CompanionState::disabled},
      {"copied in after login", {true, false, true, 0, true}, CompanionState::not_loaded},
      {"not installed", {true, false, true, 0, false}, CompanionState::missing},
  };
  // Without GNOME on Wayland nothing is needed, and a live hello means working. Otherwise shell
  // state 1 is working, 3 and 4 are failed, and 2 and 6 are disabled, or extensions off when user
  // extensions are switched off. State 0 is not loaded when installed and missing otherwise.
  for (const auto& c : cases) EXPECT_EQ(companion_state(c.facts), c.want) << c.name;
  EXPECT_EQ(companion_state_name(CompanionState::not_loaded), "not-loaded");
  // The name is hyphenated, and the text asks the user to log out and back in, as the row for an
  // extension copied in after login expects.
  EXPECT_NE(companion_state_text(CompanionState::not_loaded).find("log out and back in"), std::string_view::npos);
}

}  // namespace
}  // namespace orlimo
