// What the running desktop session offers: the facts behind "what works on this desktop", the command
// that reports them to the popup, and the desktop's shortcut portal where it has one.
#pragma once

#include <gtk/gtk.h>

#include "lib/bridge/commands.h"
#include "lib/rules/desktop_report.h"

namespace orlimo {

/// Start-up records whether Alt+Shift+E could be grabbed on the X server (main thread).
void note_x_grab(bool grabbed);

/// The facts as they stand now (main thread). The compositor's data-control is asked once, then kept.
DesktopFacts desktop_facts();

/// On a Wayland session whose xdg-desktop-portal offers GlobalShortcuts, binds Alt+Shift+E there (the
/// desktop asks the user once); each activation shows the card as the X grab would. Does nothing
/// elsewhere. Asynchronous; never blocks start-up (main thread).
void bind_portal_shortcut();

namespace handlers {
/// `desktop_report`: the rows of "what works on this desktop", for the popup's settings.
Reply desktop_report(const Caller&);
/// `enable_companion`: asks GNOME Shell to turn the companion on; true when it did.
Reply enable_companion(const Caller&);
}  // namespace handlers

}  // namespace orlimo
