#include "platform/linux/selection_source.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "lib/rules/window_app.h"

namespace orlimo {

namespace {

// WM_CLASS is two short names; 64 longs is far more than any real value.
constexpr std::uint32_t kClassLongs = 64;
// A window nests inside a window manager's frame or a toolkit's widgets only a few levels deep.
constexpr int kMaxDepth = 8;

// Read once, on the first selection: the installed applications change rarely, and a selection should
// not walk folders each time. Never destroyed: the watcher thread may still read it while the process exits.
const DesktopIndex& desktop_index() {
  static std::once_flag once;
  static auto& index = *new DesktopIndex;
  std::call_once(once, [] {
    namespace fs = std::filesystem;
    for (const std::string& dir :
         application_dirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"))) {
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(".desktop")) continue;
        std::ifstream in(it->path());
        std::ostringstream text;
        text << in.rdbuf();
        index_desktop_file(index, name, text.str());
      }
    }
  });
  return index;
}

std::optional<WindowClass> window_class(xcb_connection_t* conn, xcb_window_t w) {
  const auto cookie = xcb_get_property(conn, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kClassLongs);
  XcbPtr<xcb_get_property_reply_t> reply{xcb_get_property_reply(conn, cookie, nullptr)};
  if (!reply || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return parse_wm_class(std::string_view(bytes, xcb_get_property_value_length(reply.get())));
}

// The class of `w` or of its nearest ancestor that has one.
std::optional<WindowClass> class_upward(SelectionConnection& c, xcb_window_t w) {
  xcb_connection_t* conn = c.connection.get();
  for (int depth = 0; w != XCB_WINDOW_NONE && w != c.root && depth < kMaxDepth; ++depth) {
    const auto tree_cookie = xcb_query_tree(conn, w);
    auto wc = window_class(conn, w);
    XcbPtr<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(conn, tree_cookie, nullptr)};
    if (wc) return wc;
    if (!tree) break;
    w = tree->parent;
  }
  return std::nullopt;
}

}  // namespace

SelectionApp selection_app(SelectionConnection& c) {
  xcb_connection_t* conn = c.connection.get();
  const auto owner_cookie = xcb_get_selection_owner(conn, XCB_ATOM_PRIMARY);
  const auto active_cookie = xcb_get_property(conn, 0, c.root, c.active_window_atom, XCB_ATOM_WINDOW, 0, 1);
  XcbPtr<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(conn, owner_cookie, nullptr)};
  XcbPtr<xcb_get_property_reply_t> active{xcb_get_property_reply(conn, active_cookie, nullptr)};

  std::optional<WindowClass> wc;
  if (owner) wc = class_upward(c, owner->owner);
  if (!wc && active && active->format == 32 && xcb_get_property_value_length(active.get()) >= 4) {
    wc = class_upward(c, *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get())));
  }
  return wc ? window_app(*wc, desktop_index()) : SelectionApp{};
}

}  // namespace orlimo
