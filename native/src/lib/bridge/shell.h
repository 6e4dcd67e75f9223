// The webview shell: the page scheme, the one web process shared by the three views, the page API
// (`window.__ORLIMO__`) with its command bridge, event delivery and the window registry.
//
// Threads: everything here runs on the GTK main thread, except run_on_main, which any thread may call.
// A thread that wants to send an event does `run_on_main([=] { emit_to("card", "selection", payload); })`.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlimo {

/// Runs `fn` on the main thread: at once when called there, else queued to the main loop.
void run_on_main(std::function<void()> fn);

/// A webview for the page `page` (e.g. "card.html") served from `orlimo://app/`, in the one web
/// process all views share, with the page API installed. `transparent` clears its background.
WebKitWebView* create_page_view(std::string_view label, std::string_view page, bool transparent);

/// Records a window under its label ("card", "popup", "welcome") for lookups and events.
void register_window(std::string_view label, GtkWindow* window, WebKitWebView* view);

/// The window or webview with that label; null when there is none.
GtkWindow* find_window(std::string_view label);
WebKitWebView* find_view(std::string_view label);

/// Sends `event` with `payload` to the page of the window `label` (main thread). The payload travels
/// as JSON text in an argument of the delivery call, never inside script text. A missing window or a
/// refused delivery is dropped silently.
void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload);

/// Sends `event` to every window (main thread).
void broadcast(std::string_view event, const nlohmann::json& payload);

/// Asks the application to end with status 0.
void quit_app();

}  // namespace orlimo
