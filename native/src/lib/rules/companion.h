// Orlimo's GNOME Shell companion (gnome-shell/): what a report from it means, and what state it is in.
// Pure: the D-Bus glue (lib/app/gnome_companion.cpp) gathers the facts and calls these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/rules/placement.h"
#include "lib/rules/selection_text.h"

namespace orlimo {

// The two builds of the companion: one for GNOME Shell 45 and later (ES modules), one for 43–44.
inline constexpr std::string_view kCompanionUuid = "orlimo@fenwyck.com";
inline constexpr std::string_view kCompanionLegacyUuid = "orlimo-legacy@fenwyck.com";

// The build that fits a shell version such as "43.9" or "46.rc"; the current one when unreadable.
std::string_view companion_uuid_for(std::string_view shell_version);

// One report, as the companion sends it: the primary selection's text (empty when over its cap), whether
// the text was over the cap, the pointer in the shell's stage pixels, and whether a release of button 1
// ended the gesture that made the selection.
struct CompanionReport {
  std::string text;
  bool over_cap = false;
  double x = 0;
  double y = 0;
  bool drag_end = false;
};

// What one report does: the text the forced read shows from now on (nothing: the selection has no text
// Orlimo takes), and the automatic pill, for a drag that ended outside the card over a selection that
// is not Orlimo's own.
struct ReportOutcome {
  std::optional<std::string> last_text;
  std::optional<SelectionPayload> pill;
};
ReportOutcome companion_outcome(const CompanionReport& report, const CardState& card, bool own_selection);

// The companion's state in this session, most useful first.
enum class CompanionState {
  not_needed,      // not a GNOME Wayland session
  working,         // it reports (or is enabled and will)
  failed,          // the shell could not run it (an error, or not made for this shell version)
  extensions_off,  // the user turned every extension off
  disabled,        // loaded, not enabled: Orlimo may offer to enable it
  not_loaded,      // installed after the shell started: known at the next login
  missing,         // not installed
};

// The shell's ExtensionState numbers, as GetExtensionInfo answers them ("state"); 0 when the shell
// does not know the extension (it answered `{}`).
struct CompanionFacts {
  bool gnome_wayland = false;
  bool live = false;  // it said hello, or answered the version query
  bool user_extensions_enabled = true;
  int shell_state = 0;
  bool installed = false;  // its metadata.json is in one of the data folders
};
CompanionState companion_state(const CompanionFacts& facts);

// The state's name in the popup's report ("working", "not-loaded", …) and its plain-words line.
std::string_view companion_state_name(CompanionState state);
std::string_view companion_state_text(CompanionState state);

}  // namespace orlimo
