/*
 * Implements the settings-sync decisions over nlohmann::json values. compact_text gives the text
 * that a sync compares, and settings_member and push_result read the service's answer.
 * merge_settings lays that answer over the local record, and overlay_user_changes then reapplies
 * edits made while the sync ran.
 */
#include "lib/rules/sync_rules.h"

namespace orlimo {

using nlohmann::json;

// With indent -1 there is no white space. The replace handler puts U+FFFD in place of invalid
// UTF-8 instead of throwing.
std::string compact_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

bool local_changes_pending(const Account& a, const std::string& local_text) {
  // A synced_at of 0 means never synced, which gives false. With synced_at 100 and differing
  // texts, a local_changed_at of 150 gives true and one of 100 gives false.
  return a.synced_at != 0 && (!a.synced_json || *a.synced_json != local_text) && a.local_changed_at > a.synced_at;
}

json settings_member(const std::optional<std::string>& body) {
  if (!body) return nullptr;
  const json answer = json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (!answer.is_object()) return nullptr;
  auto it = answer.find("settings");
  return it == answer.end() ? json(nullptr) : *it;
}

json push_result(const std::optional<std::string>& body, const json& local) {
  // A well-formed JSON body that lacks settings yields null from settings_member, not `local`.
  if (!body || !json::accept(*body)) return local;
  return settings_member(body);
}

json merge_settings(const json& local, const json& result) {
  json merged = local;
  if (local.is_object() && result.is_object())
    for (const auto& [key, value] : result.items()) merged[key] = value;
  return merged;
}

json overlay_user_changes(const json& merged, const json& before, const json& now) {
  if (now == before) return merged;
  if (!now.is_object() || !before.is_object() || !merged.is_object()) return now;
  json out = merged;
  for (const auto& [key, value] : now.items()) {
    auto old = before.find(key);
    if (old == before.end() || *old != value) out[key] = value;
  }
  for (const auto& [key, value] : before.items())
    if (!now.contains(key)) out.erase(key);
  return out;
}

}  // namespace orlimo
