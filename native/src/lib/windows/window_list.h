// The windows that hold a page, by label ("card", "popup", "welcome"): looked up by the commands, the
// placement and the event delivery. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace orlimo {

struct PageWindow {
  std::string label;
  GtkWindow* window;
  WebKitWebView* view;
};

/// Records a window under its label.
void register_window(std::string_view label, GtkWindow* window, WebKitWebView* view);

/// The window or webview with that label; null when there is none.
GtkWindow* find_window(std::string_view label);
WebKitWebView* find_view(std::string_view label);

/// Every window recorded, in the order they were.
const std::vector<PageWindow>& page_windows();

}  // namespace orlimo
