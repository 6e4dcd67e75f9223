#include "account/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "account/account_store.h"
#include "account/http_client.h"
#include "lib/rules/sync_rules.h"
#include "lib/settings/settings.h"

namespace orlimo {

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto change_delay = 800ms;
constexpr auto sync_period = 1800s;
constexpr std::string_view settings_call = "/api/apps/orlimo/settings";

// The one sync worker. Its work is a list of due times instead of a sleeping thread per change: each
// settings change from a page asks for its stamp at once and a sync 800 ms later, and the background sync
// comes due every 30 minutes after the last one ended. Syncs run one after another on this thread (and
// on the command threads of `account_sync` and sign-in, all behind the account lock).
struct Worker {
  std::mutex mutex;
  std::condition_variable wake;
  bool stamp = false;                         // a change waits for its stamp
  std::deque<Clock::time_point> due;          // one sync per change, in order
  std::optional<Clock::time_point> periodic;  // none until the background sync is started
  bool stopping = false;
  bool started = false;
};

Worker& worker() {
  static auto* w = new Worker;  // never destroyed: its thread may still use it at exit
  return *w;
}

// Strictly after the last sync even within the same millisecond: a stamp equal to `synced_at` would not
// count as a pending change, and the next sync would take the service's older record.
void stamp_local_change() {
  std::lock_guard lock(account_lock());
  auto account = load_account();
  if (!account) return;
  account->local_changed_at = std::max(now_ms(), account->synced_at + 1);
  save_account(account);
}

void work() {
  Worker& w = worker();
  std::unique_lock lock(w.mutex);
  for (;;) {
    const auto next = [&] {
      std::optional<Clock::time_point> at = w.periodic;
      if (!w.due.empty() && (!at || w.due.front() < *at)) at = w.due.front();
      return at;
    };
    const auto ready = [&] { return w.stopping || w.stamp || (next() && *next() <= Clock::now()); };
    if (auto at = next())
      w.wake.wait_until(lock, *at, ready);
    else
      w.wake.wait(lock, ready);
    if (w.stopping) return;
    if (w.stamp) {
      w.stamp = false;
      lock.unlock();
      stamp_local_change();
      lock.lock();
      continue;
    }
    const auto now = Clock::now();
    const bool periodic = w.periodic && *w.periodic <= now && (w.due.empty() || *w.periodic <= w.due.front());
    if (periodic)
      w.periodic.reset();
    else if (!w.due.empty() && w.due.front() <= now)
      w.due.pop_front();
    else
      continue;  // woken early
    lock.unlock();
    sync_settings();
    lock.lock();
    if (periodic) w.periodic = Clock::now() + sync_period;
  }
}

// Starts the worker once; the caller holds the worker's lock.
void ensure_started(Worker& w) {
  if (w.started) return;
  w.started = true;
  std::thread(work).detach();
}

}  // namespace

void sync_settings() {
  std::unique_lock lock(account_lock());
  auto account = load_account();
  if (!account) return;
  const json local = current_settings();
  const bool dirty = local_changes_pending(*account, compact_text(local));

  const HttpResult fetched = http_send({"GET", settings_call, account->token, std::nullopt});
  if (!fetched.ok()) {
    // The service no longer accepts the token: the user is signed out. Anything
    // else may pass.
    if (fetched.status == 401) {
      save_account(std::nullopt);
      lock.unlock();
      emit_account();
    }
    return;
  }
  const json remote = settings_member(fetched.body);

  json result;
  if (dirty || remote.is_null()) {
    const HttpResult pushed = http_send({"PUT", settings_call, account->token, json{{"settings", local}}.dump()});
    if (!pushed.ok()) return;
    result = push_result(pushed.body, local);
  } else {
    result = remote;
  }

  const json merged = merge_settings(local, result);
  account->synced_json = compact_text(merged);
  account->synced_at = now_ms();
  save_account(account);
  // A change that landed while the sync ran (the record is no longer `local`, the sync's copy) is laid
  // over the merged record instead of being replaced by it; its own delayed sync pushes it. Decided and
  // stored under the record's lock, so no change can land in between, and nothing waits for the main loop.
  // The record's lock is taken inside the account lock here and never the other way round (the record's
  // owner calls its listeners after letting go of its lock).
  if (merged != local)
    adopt_settings([&](const json& now) { return overlay_user_changes(merged, local, now); }, SettingsOrigin::sync);
}

void mark_local_change() {
  Worker& w = worker();
  {
    std::lock_guard lock(w.mutex);
    w.stamp = true;
    w.due.push_back(Clock::now() + change_delay);
    ensure_started(w);
  }
  w.wake.notify_all();
}

void start_sync_worker() {
  // Changes the sync made itself are not local changes.
  on_settings_change([](const json&, SettingsOrigin origin) {
    if (origin == SettingsOrigin::page) mark_local_change();
  });
  Worker& w = worker();
  {
    std::lock_guard lock(w.mutex);
    w.periodic = Clock::now();
    ensure_started(w);
  }
  w.wake.notify_all();
}

void stop_sync_worker() {
  Worker& w = worker();
  {
    std::lock_guard lock(w.mutex);
    w.stopping = true;
  }
  w.wake.notify_all();
}

}  // namespace orlimo
