/*
 * Turns the DesktopFacts gathered elsewhere into labelled rows of plain text for the popup's
 * settings, then into JSON. desktop_report builds the rows in a fixed order and asks
 * shortcut_words for the wording of the last one. to_json writes the rows out and adds an action
 * key only to rows that offer a button.
 */
#include "lib/rules/desktop_report.h"

namespace orlimo {

namespace {

// The cases are checked in order. A portal shortcut wins in either session, and on X11 only the
// grab decides. On Wayland the answer always ends by naming kShowCardCommand to bind.
std::string shortcut_words(const DesktopFacts& f) {
  if (f.portal_shortcut) return "Alt+Shift+E, in every app (set up through your desktop's shortcut settings).";
  if (f.session == SessionKind::x11)
    return f.x_grab ? "Alt+Shift+E, in every app." : "Alt+Shift+E is taken by another program here.";
  const std::string where = f.x_grab ? "Alt+Shift+E works only while an X11 app has the focus. " : "";
  return where + "For every app, bind this command to a key in your desktop's keyboard settings: " + kShowCardCommand;
}

}  // namespace

DesktopReport desktop_report(const DesktopFacts& f) {
  DesktopReport r;
  const bool wayland = f.session == SessionKind::wayland;
  const std::string x_apps = wayland ? "X11 apps" : "every app";
  // A named desktop gives "Wayland (sway)", and an empty XDG_CURRENT_DESKTOP gives a bare
  // "Wayland".
  r.rows.push_back({"Session", wayland ? "Wayland" + (f.desktop.empty() ? std::string() : " (" + f.desktop + ")")
                                       : "X11" + (f.desktop.empty() ? std::string() : " (" + f.desktop + ")")});
  r.rows.push_back({"Pop-up when you select", f.x_watcher ? "Yes, in " + x_apps + "." : "No: no X server to watch."});
  if (wayland) {
    std::string value;
    if (f.wayland_watcher && f.wayland_pointer)
      value = "Yes.";
    else if (f.wayland_watcher)
      value = "Yes, but where the pointer last was over an X11 app: your desktop does not say where it is now.";
    else if (f.wayland_read)
      value = "No pop-up: select, then press the shortcut.";
    else
      value = "No pop-up; the shortcut shows what your desktop shares with X11 apps.";
    r.rows.push_back({"In Wayland apps", value});
    if (!f.gnome_companion.empty())
      r.rows.push_back({"GNOME Shell companion", f.gnome_companion,
                        f.companion_offer ? RowAction::enable_companion : RowAction::none});
  }
  r.rows.push_back({"Shortcut", shortcut_words(f)});
  // This is set in exactly the case where the Shortcut row asks the user to bind the command, so
  // the popup can offer that command.
  if (wayland && !f.portal_shortcut) r.bind_command = kShowCardCommand;
  return r;
}

void to_json(nlohmann::json& j, const DesktopReport& r) {
  j = nlohmann::json::object();
  j["rows"] = nlohmann::json::array();
  for (const ReportRow& row : r.rows) {
    nlohmann::json item{{"label", row.label}, {"value", row.value}};
    if (row.action == RowAction::enable_companion) item["action"] = "enable-companion";
    j["rows"].push_back(std::move(item));
  }
  // The field is written on every report, as an empty string when no binding is asked for.
  j["bindCommand"] = r.bind_command;
}

}  // namespace orlimo
