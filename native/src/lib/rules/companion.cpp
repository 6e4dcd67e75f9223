/*
 * Interprets the GNOME Shell companion: companion_uuid_for picks the build by the shell's major
 * version, companion_outcome turns one report into the text for the forced read and perhaps a
 * pill, and companion_state ranks the gathered facts into one state, whose report name and
 * plain-words line come from the kStates table.
 */
#include "lib/rules/companion.h"

#include <charconv>

namespace orlimo {

namespace {

// GNOME Shell's ExtensionState values.
constexpr int kEnabled = 1;
constexpr int kDisabled = 2;
constexpr int kError = 3;
constexpr int kOutOfDate = 4;
constexpr int kInitialized = 6;
constexpr int kDisabling = 7;
constexpr int kEnabling = 8;

// GNOME 45 moved extensions to ES modules: the two builds split there.
constexpr int kFirstModuleShell = 45;

struct StateRow {
  CompanionState state;
  std::string_view name;
  std::string_view text;
};

// Each CompanionState has one row here, so row finds every state; its fallback to the not-needed
// row covers only values outside the enum.
constexpr StateRow kStates[] = {
    {CompanionState::not_needed, "not-needed", ""},
    {CompanionState::working, "working",
     "Wayland apps: Orlimo's GNOME Shell companion shows it your selections, so the pop-up works there too."},
    {CompanionState::failed, "failed",
     "Wayland apps: GNOME Shell could not run Orlimo's companion (see the Extensions app); only the shortcut "
     "reads selections there."},
    {CompanionState::extensions_off, "extensions-off",
     "Wayland apps: GNOME Shell extensions are turned off. Turn them on in the Extensions app, then Orlimo's "
     "companion, for the pop-up in Wayland apps."},
    {CompanionState::disabled, "disabled",
     "Wayland apps: Orlimo's GNOME Shell companion is off. Turn it on for the pop-up in Wayland apps."},
    {CompanionState::not_loaded, "not-loaded",
     "Wayland apps: Orlimo's GNOME Shell companion is installed, but GNOME loads it only at login: log out and "
     "back in."},
    {CompanionState::missing, "missing",
     "Wayland apps: Orlimo's GNOME Shell companion is not installed, so selections there are not seen (install "
     "Orlimo's package, or run make install)."},
};

const StateRow& row(CompanionState state) {
  for (const auto& r : kStates)
    if (r.state == state) return r;
  return kStates[0];
}

}  // namespace

std::string_view companion_uuid_for(std::string_view shell_version) {
  int major = 0;
  // from_chars reads the leading digits only: '43.9' gives 43 and the legacy build, '46.rc' gives
  // 46 and the current one; text that starts with no digit gets the current build.
  const auto [end, ec] = std::from_chars(shell_version.data(), shell_version.data() + shell_version.size(), major);
  if (ec != std::errc{} || end == shell_version.data()) return kCompanionUuid;
  return major < kFirstModuleShell ? kCompanionLegacyUuid : kCompanionUuid;
}

ReportOutcome companion_outcome(const CompanionReport& report, const CardState& card, bool own_selection) {
  ReportOutcome out;
  // The cap is the companion's too: over it, nothing was sent and the forced read shows nothing.
  if (!report.over_cap) out.last_text = selection_text(report.text);
  // The pill needs text, a drag that ended with button 1, and a selection that is not Orlimo's
  // own; the last_text already set is returned on every one of these early exits.
  if (!out.last_text || !report.drag_end || own_selection) return out;
  // Text selected inside the card itself is not a new selection to show.
  if (pointer_in_card(card, report.x, report.y)) return out;
  // The anchor comes from the report's stage position and the card's scale.
  out.pill = SelectionPayload{*out.last_text, selection_anchor(report.x, report.y, card.scale), false, false, {}};
  return out;
}

CompanionState companion_state(const CompanionFacts& f) {
  if (!f.gnome_wayland) return CompanionState::not_needed;
  // Once the companion has spoken it counts as working whatever the shell says; an error or
  // out-of-date state then outranks the extensions switch.
  if (f.live) return CompanionState::working;
  switch (f.shell_state) {
    case kError:
    case kOutOfDate:
      return CompanionState::failed;
    case kEnabled:
    case kEnabling:
      return CompanionState::working;
    default:
      break;
  }
  // Only at this point do turned-off extensions outrank a disabled state; an unknown extension
  // (state 0) ends at the installed check, giving not_loaded when installed and missing otherwise.
  if (!f.user_extensions_enabled) return CompanionState::extensions_off;
  if (f.shell_state == kDisabled || f.shell_state == kInitialized || f.shell_state == kDisabling)
    return CompanionState::disabled;
  return f.installed ? CompanionState::not_loaded : CompanionState::missing;
}

std::string_view companion_state_name(CompanionState state) { return row(state).name; }

std::string_view companion_state_text(CompanionState state) { return row(state).text; }

}  // namespace orlimo
