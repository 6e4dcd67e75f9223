// The three windows, card, popup and welcome: created hidden at start-up and only ever hidden, never
// destroyed. Every function here runs on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/rules/popup_position.h"

namespace orlimo {

/// Makes the webview of one window: its label, its page ("card.html") and whether it is transparent.
using MakeView = std::function<WebKitWebView*(std::string_view label, std::string_view page, bool transparent)>;

/// Creates the three windows hidden, each with the page `make_view` gives it; the error text when one
/// cannot be made.
std::optional<std::string> create_windows(GtkApplication* app, const MakeView& make_view);

/// Calls `fn` with the view text each time the popup is opened (the shell broadcasts it to the pages).
void on_popup_view(std::function<void(const std::string&)> fn);

/// Opens the popup with `view` ("settings" selects the settings view, anything else the main one),
/// broadcasting `popup-view` with the text unchanged: next to the tray icon when `icon` is given,
/// else centred. Shows and focuses it. No popup window: nothing.
void open_popup(std::string_view view, std::optional<Rect> icon);
void hide_popup();
/// While set, the popup stays shown when it loses the focus (the tray menu's grab takes it).
void keep_popup_on_focus_loss(bool keep);
/// Whether the popup window is shown.
bool popup_visible();
/// Milliseconds since the popup was hidden by losing the focus while a pointer button was down; none
/// when that is not how it was last hidden, or when it was opened or asked since (each hide answers
/// once, for the one click it may belong to).
std::optional<std::int64_t> take_ms_since_popup_press_hide();
/// "main" or "settings".
std::string popup_view();

/// Shows the welcome window and gives it the focus.
void show_welcome();

/// Keeps a window that is shown and hidden over and over from collecting signal handlers: GTK 3's
/// accessibility root connects a "destroy" handler to a toplevel each time it is shown and never
/// disconnects it, so the card would hold one more handler for every selection. Once the window is
/// hidden it is off the root's list, and those handlers have nothing left to do: they are dropped
/// at every hide.
void drop_handlers_at_hide(GtkWindow* window);

/// Sets a window's inner size in logical pixels, and pins it there: the user cannot resize the windows,
/// and their pages' content never stretches them. This is the one way to resize them.
void set_inner_size(GtkWindow* window, int width, int height);

}  // namespace orlimo
