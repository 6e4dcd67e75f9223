// The webview shell: the one web process shared by the three views, the page API
// (`window.__ORLIMO__`) with its command bridge, and event delivery (events.h) to the windows of lib/windows.
//
// Threads: everything here runs on the GTK main thread, except run_on_main, which any thread may call.
// A thread that wants to send an event does `run_on_main([=] { emit(Event::selection, payload); })`.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bridge/commands.h"
#include "lib/bridge/events.h"
#include "lib/windows/window_list.h"

namespace orlimo {

/// Runs `fn` on the main thread: at once when the caller already owns the main context, else queued to
/// the main loop, after what the same thread queued before (never run on the calling thread, even after
/// the loop has ended). `fn` is released on the main thread too, with everything it holds.
void run_on_main(std::function<void()> fn);

/// Runs `work` on a thread of its own, then `answer` with its reply on the main thread through `post`
/// (run_on_main; tests pass their own). `answer` may hold GTK or WebKit objects: it goes to the main thread
/// whole, so the last reference to anything it holds is dropped there, never on the worker, even when the
/// main loop runs the answer before the worker has finished unwinding.
void run_on_worker(std::function<Reply()> work, std::function<void(const Reply&)> answer,
                   std::function<void(std::function<void()>)> post = run_on_main);

/// A webview for the page `page` (e.g. "card.html") served from `orlimo://app/`, in the one web
/// process all views share, with the page API installed. `transparent` clears its background.
WebKitWebView* create_page_view(std::string_view label, std::string_view page, bool transparent);

/// Asks the application to end with status 0.
void quit_app();

/// The environment variables this process set for itself at start (not the user's); programs it
/// launches (the browser of open_url) get them removed.
std::vector<std::string>& own_environment();

}  // namespace orlimo
