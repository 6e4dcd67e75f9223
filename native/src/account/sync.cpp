#include "account/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "account/account_store.h"
#include "account/http_client.h"
#include "lib/bridge/shell.h"
#include "lib/bridge/shell_commands.h"
#include "lib/rules/sync_rules.h"
#include "lib/settings/settings.h"

namespace orlimo {

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr auto change_delay = 800ms;
constexpr auto sync_period = 1800s;
constexpr std::string_view settings_call = "/api/apps/orlimo/settings";

// Stores the merged record on the main thread, where every settings change from
// a page is stored too, so nothing can land between the look at the shared
// record and the store. A change that landed while the sync ran (the shared
// record is no longer `local`, the sync's copy) is laid over the merged record
// instead of being replaced by it; its own delayed sync pushes it. Waits until
// done.
void adopt(const json& merged, const json& local) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  run_on_main([merged, local, done] {
    const json now = app_state().settings();
    const json record = overlay_user_changes(merged, local, now);
    if (record != now) store_settings(record);
    done->set_value();
  });
  finished.wait();
}

struct Periodic {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
};

Periodic& periodic() {
  static auto* p = new Periodic;  // never destroyed: its thread may still wait on it at exit
  return *p;
}

}  // namespace

void sync_settings() {
  std::unique_lock lock(account_lock());
  auto account = load_account();
  if (!account) return;
  const json local = app_state().settings();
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
  if (merged != local) adopt(merged, local);
}

void mark_local_change() {
  std::thread([] {
    {
      std::lock_guard lock(account_lock());
      auto account = load_account();
      if (!account) return;
      // Strictly after the last sync even within the same millisecond: a stamp
      // equal to `synced_at` would not count as a pending change, and the next
      // sync would take the service's older record.
      account->local_changed_at = std::max(now_ms(), account->synced_at + 1);
      save_account(account);
    }
    std::this_thread::sleep_for(change_delay);
    sync_settings();
  }).detach();
}

void start_periodic_sync() {
  std::thread([] {
    Periodic& p = periodic();
    for (;;) {
      sync_settings();
      std::unique_lock lock(p.mutex);
      if (p.wake.wait_for(lock, sync_period, [&] { return p.stopping; })) return;
    }
  }).detach();
}

void stop_periodic_sync() {
  Periodic& p = periodic();
  {
    std::lock_guard lock(p.mutex);
    p.stopping = true;
  }
  p.wake.notify_all();
}

}  // namespace orlimo
