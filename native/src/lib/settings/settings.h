// The native shared settings record, behind its own lock. The lock is held only to copy or replace the
// value, never across file, network or window work.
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

 private:
  mutable std::mutex settings_mutex_;
  nlohmann::json settings_ = nlohmann::json::object();
};

/// The process's one `AppState`, reachable from any thread. It is never destroyed, so threads still
/// running while the process exits never see it torn down.
AppState& app_state();

}  // namespace orlimo
