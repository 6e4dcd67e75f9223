// The settings record's one owner: the record in memory, its file, and who hears of a change.
//
// The record is shared by the main thread (page commands), the sync and the account tasks, so it lives
// behind its own lock, held only to copy or replace the value. A change is saved in the order the changes
// were made, by a writer thread of its own (the write flushes to disk, which must not stall the GTK main
// loop), and then told to the listeners with its origin: the shell broadcasts it to the pages, the sync
// schedules a sync for a change that came from a page. This folder includes nothing above it.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

namespace orlimo {

/// Where a change came from: a page's `set_settings`, or a sync adopting the service's record.
enum class SettingsOrigin { page, sync };

/// A copy of the record exactly as last stored (usually an object, but any JSON value).
nlohmann::json current_settings();

/// The record loaded at start-up; nothing is saved or told.
void start_settings(nlohmann::json loaded);

/// Replaces the record, queues its save and tells the listeners. Any thread.
void change_settings(nlohmann::json value, SettingsOrigin origin);

/// Replaces the record with `next(current)` computed under the record's lock, so no other change can
/// land between the look and the store; saves and tells as change_settings when the value differs.
/// Returns whether it did. Any thread.
bool adopt_settings(const std::function<nlohmann::json(const nlohmann::json& now)>& next, SettingsOrigin origin);

/// Calls `fn(value, origin)` after every change, on the thread that made it. Register at start-up.
void on_settings_change(std::function<void(const nlohmann::json&, SettingsOrigin)> fn);

/// Queues a save of `value` without changing the record (the first run's empty file).
void queue_settings_save(const nlohmann::json& value);

/// Waits until every queued save is on disk (at quit, and in tests).
void flush_settings();

}  // namespace orlimo
