// The events the native side sends to pages, and which windows each goes to.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlimo {

enum class Event { settings, account, popup_view, selection, dismiss };

struct EventRoute {
  Event event;
  std::string_view name;
  std::optional<std::string_view> only_window;  // none: every window
};

// Settings, account and view changes concern every page; what the watcher sees concerns the card alone.
inline constexpr std::array<EventRoute, 5> kEventRoutes{{
    {Event::settings, "settings", std::nullopt},
    {Event::account, "account", std::nullopt},
    {Event::popup_view, "popup-view", std::nullopt},
    {Event::selection, "selection", "card"},
    {Event::dismiss, "dismiss", "card"},
}};

constexpr const EventRoute& event_route(Event e) {
  for (const auto& r : kEventRoutes)
    if (r.event == e) return r;
  return kEventRoutes.front();  // unreachable: every Event has its row
}

/// Sends `event` with `payload` to the windows its route names (main thread). The payload travels as
/// JSON text in an argument of the delivery call, never inside script text, and keeps its members'
/// order. A missing window or a refused delivery is dropped silently.
void emit(Event event, const nlohmann::ordered_json& payload);

}  // namespace orlimo
