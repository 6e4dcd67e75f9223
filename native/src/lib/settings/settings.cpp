#include "lib/settings/settings.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/rules/settings_text.h"
#include "lib/store/files.h"
#include "lib/store/paths.h"

namespace orlimo {

using nlohmann::json;

namespace {

using Listener = std::function<void(const json&, SettingsOrigin)>;

struct Record {
  std::mutex mutex;
  json value = json::object();
  // Counts the changes, so the writer can tell a newer text from an older one that arrives late.
  std::uint64_t version = 0;
  std::vector<Listener> listeners;  // registered at start-up, read on every change
};

// One writer thread, started at the first save. Only the newest text matters: a text older than one
// already queued or written is dropped, so the file never goes back to an older record.
struct Writer {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::pair<std::uint64_t, std::string>> pending;
  std::uint64_t newest = 0;
  bool writing = false;
  bool started = false;
};

// Never destroyed: the writer thread may still use them while the process exits.
Record& record() {
  static auto* r = new Record;
  return *r;
}

Writer& writer() {
  static auto* w = new Writer;
  return *w;
}

void write_loop() {
  Writer& w = writer();
  std::unique_lock lock(w.mutex);
  for (;;) {
    w.changed.wait(lock, [&] { return w.pending.has_value(); });
    std::string text = std::move(w.pending->second);
    w.pending.reset();
    w.writing = true;
    lock.unlock();
    // Every failure is silent: the record in memory is still changed and told.
    if (auto path = settings_path()) write_file_atomic(*path, text);
    lock.lock();
    w.writing = false;
    w.changed.notify_all();
  }
}

void queue_save(std::uint64_t version, std::string text) {
  Writer& w = writer();
  std::lock_guard lock(w.mutex);
  if (version <= w.newest) return;
  w.newest = version;
  w.pending.emplace(version, std::move(text));
  if (!w.started) {
    w.started = true;
    std::thread(write_loop).detach();
  }
  w.changed.notify_all();
}

void tell(const json& value, SettingsOrigin origin) {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(record().mutex);
    listeners = record().listeners;
  }
  for (const auto& fn : listeners) fn(value, origin);
}

}  // namespace

json current_settings() {
  std::lock_guard lock(record().mutex);
  return record().value;
}

void start_settings(json loaded) {
  std::lock_guard lock(record().mutex);
  record().value = std::move(loaded);
}

void change_settings(json value, SettingsOrigin origin) {
  std::uint64_t version;
  {
    std::lock_guard lock(record().mutex);
    record().value = value;
    version = ++record().version;
  }
  queue_save(version, settings_text(value));
  tell(value, origin);
}

bool adopt_settings(const std::function<json(const json& now)>& next, SettingsOrigin origin) {
  json value;
  std::uint64_t version;
  {
    std::lock_guard lock(record().mutex);
    value = next(record().value);
    if (value == record().value) return false;
    record().value = value;
    version = ++record().version;
  }
  queue_save(version, settings_text(value));
  tell(value, origin);
  return true;
}

void on_settings_change(std::function<void(const json&, SettingsOrigin)> fn) {
  std::lock_guard lock(record().mutex);
  record().listeners.push_back(std::move(fn));
}

void queue_settings_save(const json& value) {
  std::uint64_t version;
  {
    std::lock_guard lock(record().mutex);
    version = ++record().version;
  }
  queue_save(version, settings_text(value));
}

void flush_settings() {
  Writer& w = writer();
  std::unique_lock lock(w.mutex);
  w.changed.wait(lock, [&] { return !w.pending && !w.writing; });
}

}  // namespace orlimo
