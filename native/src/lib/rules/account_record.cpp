#include "lib/rules/account_record.h"

namespace orlimo {

using nlohmann::json;
using nlohmann::ordered_json;

std::string account_text(const Account& a) {
  ordered_json o;
  o["token"] = a.token;
  o["name"] = a.name;
  o["email"] = a.email;
  o["synced_json"] = a.synced_json ? ordered_json(*a.synced_json) : ordered_json(nullptr);
  o["synced_at"] = a.synced_at;
  o["local_changed_at"] = a.local_changed_at;
  return o.dump();
}

namespace {

// A present time must be a whole number from 0 to 2^64-1; the parser gives larger ones as floats and
// negative ones as signed integers.
bool read_time(const json& object, const char* key, std::uint64_t& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (it->is_number_unsigned()) {
    out = it->get<std::uint64_t>();
    return true;
  }
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(it->get<std::int64_t>());
    return true;
  }
  return false;
}

bool read_text(const json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<Account> parse_account(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The parser refuses invalid UTF-8 inside strings, and bytes outside strings are syntax errors.
  const json o = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!o.is_object()) return std::nullopt;
  Account a;
  if (!read_text(o, "token", a.token) || !read_text(o, "name", a.name) || !read_text(o, "email", a.email))
    return std::nullopt;
  if (auto it = o.find("synced_json"); it != o.end()) {
    if (it->is_string())
      a.synced_json = it->get<std::string>();
    else if (!it->is_null())
      return std::nullopt;
  }
  if (!read_time(o, "synced_at", a.synced_at) || !read_time(o, "local_changed_at", a.local_changed_at))
    return std::nullopt;
  return a;
}

ordered_json account_status_of(const std::optional<Account>& account) {
  ordered_json s;
  s["signedIn"] = account.has_value();
  if (account) {
    s["name"] = account->name;
    s["email"] = account->email;
  }
  return s;
}

}  // namespace orlimo
