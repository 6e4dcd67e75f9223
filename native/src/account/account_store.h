// The account file `account.json` beside the settings file, the lock over its changes, and the
// "account" event. Nothing is cached: every read goes to the file, so a file removed or damaged from
// outside takes effect at the next read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "lib/rules/account_record.h"

namespace orlimo {

/// `account.json` in the configuration directory; none when that cannot be resolved.
std::optional<std::filesystem::path> account_path();

/// The record of the file; none when signed out (no file, unreadable, damaged). Never fails.
std::optional<Account> load_account();

/// Writes the record (atomically, 0600 from before its first byte), or removes the file for none.
/// Failures are silent.
void save_account(const std::optional<Account>& account);

/// Held over every change of the account file and over every whole sync. Readers do not take it.
std::mutex& account_lock();

/// Wall-clock milliseconds since the epoch; 0 before it.
std::uint64_t now_ms();

/// Sends "account" with the current status to every window (any thread).
void emit_account();

/// Removes copies of the account file left by writers that crashed mid-write.
void remove_stale_account_files();

}  // namespace orlimo
