/*
 * Keeps the page windows in one list searched front to back by label, so a label registered twice
 * always finds its first entry.
 */
#include "lib/windows/window_list.h"

namespace orlimo {

namespace {

std::vector<PageWindow>& list() {
  // Allocated and never deleted, so the list outlives static destruction at exit.
  static auto* windows = new std::vector<PageWindow>;
  return *windows;
}

const PageWindow* find(std::string_view label) {
  for (const auto& w : list())
    if (w.label == label) return &w;
  return nullptr;
}

}  // namespace

void register_window(std::string_view label, GtkWindow* window, WebKitWebView* view) {
  list().push_back({std::string(label), window, view});
}

GtkWindow* find_window(std::string_view label) {
  const PageWindow* w = find(label);
  return w ? w->window : nullptr;
}

WebKitWebView* find_view(std::string_view label) {
  const PageWindow* w = find(label);
  return w ? w->view : nullptr;
}

const std::vector<PageWindow>& page_windows() { return list(); }

}  // namespace orlimo
