/*
 * Reads, writes and removes the account record at a fixed name in the configuration directory, and
 * announces its status to the windows. Each call resolves the path anew and yields none, or does
 * nothing, when that directory is unknown. Callers shown here hold account_lock around writes;
 * readers do not take it.
 */
#include "account/account_store.h"

#include <chrono>

#include "lib/bridge/shell.h"
#include "lib/store/files.h"
#include "lib/store/paths.h"

namespace orlimo {

namespace fs = std::filesystem;

std::optional<fs::path> account_path() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / "account.json";
}

std::optional<Account> load_account() {
  auto path = account_path();
  if (!path) return std::nullopt;
  return parse_account(read_file(*path));
}

void save_account(const std::optional<Account>& account) {
  auto path = account_path();
  if (!path) return;
  if (account) {
    write_file_atomic(*path, account_text(*account), FileMode::owner_only);
  } else {
    std::error_code ec;
    fs::remove(*path, ec);
  }
}

std::mutex& account_lock() {
  // Never destroyed: a sync thread may still hold it while the process exits.
  static auto* lock = new std::mutex;
  return *lock;
}

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before the epoch gives a negative count, which the unsigned cast would wrap into a
  // huge value, so it is clamped to 0.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void emit_account() {
  auto status = account_status_of(load_account());
  run_on_main([status = std::move(status)] { emit(Event::account, status); });
}

void remove_stale_account_files() {
  if (auto path = account_path()) remove_stale_temporaries(*path);
}

}  // namespace orlimo
