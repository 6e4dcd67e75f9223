/*
 * Tests how a session's facts become the desktop report's rows: the text each row gets for each
 * kind of session, when the GNOME Shell companion row and its enable action appear, and the order
 * of rows. A DesktopFacts value goes through desktop_report, and the result is read back either by
 * row label or, after conversion to nlohmann::json, through its "rows" and "bindCommand" keys.
 */
#include "lib/rules/desktop_report.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlimo {
namespace {

// Returns the value of the first row with the given label, or the text "(absent)" when there is no
// such row, so a missing row compares like any other expected value.
std::string value_of(const DesktopReport& r, const std::string& label) {
  for (const ReportRow& row : r.rows)
    if (row.label == label) return row.value;
  return "(absent)";
}

TEST(DesktopReport, SaysWhatWorksForEachKindOfSession) {
  // Each case pairs DesktopFacts, given positionally and described by the case's name, with four
  // expected row texts and the bind command; "(absent)" means the row must not be there, as on
  // each X11 case, which gets no "In Wayland apps" row.
  struct Case {
    const char* name;
    DesktopFacts facts;
    std::string session, popup, wayland_apps, shortcut, bind;
  } const cases[] = {
      {"X11 with the grab",
       {SessionKind::x11, "XFCE", true, true, false, false, false},
       "X11 (XFCE)",
       "Yes, in every app.",
       "(absent)",
       "Alt+Shift+E, in every app.",
       ""},
      {"X11, the keys taken by another program",
       {SessionKind::x11, "", true, false, false, false, false},
       "X11",
       "Yes, in every app.",
       "(absent)",
       "Alt+Shift+E is taken by another program here.",
       ""},
      {"sway: data-control, no portal",
       {SessionKind::wayland, "sway", true, true, false, false, true},
       "Wayland (sway)",
       "Yes, in X11 apps.",
       "No pop-up: select, then press the shortcut.",
       "Alt+Shift+E works only while an X11 app has the focus. For every app, bind this command to a key in your "
       "desktop's keyboard settings: orlimo --show-card",
       "orlimo --show-card"},
      {"GNOME 43: no data-control, no portal",
       {SessionKind::wayland, "GNOME", true, true, false, false, false},
       "Wayland (GNOME)",
       "Yes, in X11 apps.",
       "No pop-up; the shortcut shows what your desktop shares with X11 apps.",
       "Alt+Shift+E works only while an X11 app has the focus. For every app, bind this command to a key in your "
       "desktop's keyboard settings: orlimo --show-card",
       "orlimo --show-card"},
      {"sway with the Wayland watcher, the pointer through the layer shell",
       {SessionKind::wayland, "sway", true, true, false, true, true, true},
       "Wayland (sway)",
       "Yes, in X11 apps.",
       "Yes.",
       "Alt+Shift+E works only while an X11 app has the focus. For every app, bind this command to a key in your "
       "desktop's keyboard settings: orlimo --show-card",
       "orlimo --show-card"},
      {"a watcher without a way to the pointer",
       {SessionKind::wayland, "", true, true, false, true, true, false},
       "Wayland",
       "Yes, in X11 apps.",
       "Yes, but where the pointer last was over an X11 app: your desktop does not say where it is now.",
       "Alt+Shift+E works only while an X11 app has the focus. For every app, bind this command to a key in your "
       "desktop's keyboard settings: orlimo --show-card",
       "orlimo --show-card"},
      {"KDE with the portal and a Wayland watcher",
       {SessionKind::wayland, "KDE", true, true, true, true, true, true},
       "Wayland (KDE)",
       "Yes, in X11 apps.",
       "Yes.",
       "Alt+Shift+E, in every app (set up through your desktop's shortcut settings).",
       ""},
      {"no X server at all",
       {SessionKind::wayland, "", false, false, false, false, false},
       "Wayland",
       "No: no X server to watch.",
       "No pop-up; the shortcut shows what your desktop shares with X11 apps.",
       "For every app, bind this command to a key in your desktop's keyboard settings: orlimo --show-card",
       "orlimo --show-card"},
  };
  // The Session value is the kind with the desktop name in parentheses, or the bare kind when the
  // name is empty, as "X11 (XFCE)" against "X11". The bind command is "orlimo --show-card"
  // wherever the Shortcut text asks for a binding, and empty on X11 and on KDE with the portal.
  for (const Case& c : cases) {
    const DesktopReport r = desktop_report(c.facts);
    EXPECT_EQ(value_of(r, "Session"), c.session) << c.name;
    EXPECT_EQ(value_of(r, "Pop-up when you select"), c.popup) << c.name;
    EXPECT_EQ(value_of(r, "In Wayland apps"), c.wayland_apps) << c.name;
    EXPECT_EQ(value_of(r, "Shortcut"), c.shortcut) << c.name;
    EXPECT_EQ(r.bind_command, c.bind) << c.name;
  }
}

// A non-empty companion text adds a "GNOME Shell companion" row that repeats it unchanged;
// clearing the text removes the row.
TEST(DesktopReport, NamesTheGnomeCompanionsStateOnlyWhereThereIsOne) {
  DesktopFacts gnome{SessionKind::wayland,    "GNOME", true, true, false, true, false, true,
                     "the companion's state", false};
  EXPECT_EQ(value_of(desktop_report(gnome), "In Wayland apps"), "Yes.");
  EXPECT_EQ(value_of(desktop_report(gnome), "GNOME Shell companion"), "the companion's state");
  gnome.gnome_companion.clear();
  EXPECT_EQ(value_of(desktop_report(gnome), "GNOME Shell companion"), "(absent)");
}

TEST(DesktopReport, OffersToTurnOnACompanionThatIsOffAndOnlyThen) {
  DesktopFacts gnome{SessionKind::wayland, "GNOME", true, false, false, false, false, false, "off", false};
  // Returns a null json value when the companion row is missing, so the last check can tell a
  // dropped row from one that merely lacks an action.
  const auto companion_row = [](const nlohmann::json& j) {
    for (const auto& row : j["rows"])
      if (row["label"] == "GNOME Shell companion") return row;
    return nlohmann::json();
  };
  EXPECT_FALSE(companion_row(desktop_report(gnome)).contains("action"));
  gnome.companion_offer = true;
  EXPECT_EQ(companion_row(desktop_report(gnome))["action"], "enable-companion");
  // Only the companion's own row carries it, and only on a session that shows that row.
  const nlohmann::json j = desktop_report(gnome);
  // Counts rows with any "action" key across the whole report, so an offer that leaked onto
  // another row would push the count above 1.
  EXPECT_EQ(std::count_if(j["rows"].begin(), j["rows"].end(), [](const auto& r) { return r.contains("action"); }), 1);
  gnome.gnome_companion.clear();
  EXPECT_TRUE(companion_row(desktop_report(gnome)).is_null());
}

TEST(DesktopReport, WritesRowsInOrder) {
  // An X11 session with empty companion text gives exactly three rows, Session first and Shortcut
  // last, and bindCommand is still written, as an empty string.
  const nlohmann::json j = desktop_report({SessionKind::x11, "", true, true, false, false, false, false, "", false});
  ASSERT_EQ(j["rows"].size(), 3u);
  EXPECT_EQ(j["rows"][0]["label"], "Session");
  EXPECT_EQ(j["rows"][2]["label"], "Shortcut");
  EXPECT_EQ(j["bindCommand"], "");
}

}  // namespace
}  // namespace orlimo
