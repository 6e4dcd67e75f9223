// The decisions of a settings sync, over plain values: whether local changes are pending, what the
// service's answers hold, and how the outcome is merged over the local record.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/rules/account_record.h"

namespace orlimo {

/// The compact JSON text of a settings value (members in byte order of their names, no white space):
/// the form `synced_json` keeps and the change test compares.
std::string compact_text(const nlohmann::json& value);

/// Local changes the service has not seen: synced before, the local text differs from the last synced
/// one (or none was kept), and the last local change came after that sync.
bool local_changes_pending(const Account& account, const std::string& local_text);

/// The `settings` member of an answer body; null when the body is not JSON, not an object, or lacks it.
nlohmann::json settings_member(const std::optional<std::string>& body);

/// The outcome of a push: the answer's `settings` member (null when absent), or `local` itself when
/// the answer is not JSON at all.
nlohmann::json push_result(const std::optional<std::string>& body, const nlohmann::json& local);

/// `local` with every member of `result` laid over it, when both are objects; else `local` unchanged.
nlohmann::json merge_settings(const nlohmann::json& local, const nlohmann::json& result);

/// `merged` with the changes the user made from `before` to `now` laid over it, so a settings change
/// that landed while a sync ran is kept: members changed or added since `before` take their value in
/// `now`, members removed since are removed. When `now` or `before` is not an object, a change
/// replaces the whole record.
nlohmann::json overlay_user_changes(const nlohmann::json& merged, const nlohmann::json& before,
                                    const nlohmann::json& now);

}  // namespace orlimo
