// The native shared state: the settings record and whether the card is shown, each behind its own
// lock. A lock is held only to copy or replace a value, never across file, network or window work.
#pragma once

#include <mutex>

#include <nlohmann/json.hpp>

namespace orlimo {

class AppState {
 public:
  /// A copy of the record exactly as last stored (usually an object, but any JSON value).
  nlohmann::json settings() const {
    std::lock_guard lock(settings_mutex_);
    return settings_;
  }
  void replace_settings(nlohmann::json value) {
    std::lock_guard lock(settings_mutex_);
    settings_ = std::move(value);
  }

  /// True from a `place_card` until the next `hide_card`; read by the selection watcher thread too.
  bool card_visible() const {
    std::lock_guard lock(card_mutex_);
    return card_visible_;
  }
  void set_card_visible(bool visible) {
    std::lock_guard lock(card_mutex_);
    card_visible_ = visible;
  }

 private:
  mutable std::mutex settings_mutex_;
  nlohmann::json settings_ = nlohmann::json::object();
  mutable std::mutex card_mutex_;
  bool card_visible_ = false;
};

/// The process's one `AppState`, reachable from any thread. It is never destroyed, so threads still
/// running while the process exits never see it torn down.
AppState& app_state();

}  // namespace orlimo
