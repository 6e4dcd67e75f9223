// The account record, its file text and the status pages see. The token and the sync bookkeeping stay
// in the native core: only `account_status_of` crosses to the pages, and it carries name and e-mail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orlimo {

struct Account {
  std::string token;
  std::string name;
  std::string email;
  std::optional<std::string> synced_json;  // compact settings text after the last sync; none before it
  std::uint64_t synced_at = 0;             // ms since the epoch, 0: never synced
  std::uint64_t local_changed_at = 0;      // ms since the epoch, 0: no change while signed in
};

/// The file text: one compact object with the six keys in the record's order.
std::string account_text(const Account& account);

/// The record a file text holds; none for a missing text, text that is not UTF-8 JSON, a missing or
/// mistyped required key, or a time that is not a non-negative 64-bit integer. Other keys are ignored.
std::optional<Account> parse_account(const std::optional<std::string>& text);

/// `{"signedIn":false}`, or `{"signedIn":true,"name":…,"email":…}`.
nlohmann::ordered_json account_status_of(const std::optional<Account>& account);

}  // namespace orlimo
