/*
 * Page commands of the account; none of them reads the Caller, and sign-in answers later through
 * its Answer instead of returning a Reply.
 */
#include "account/account_commands.h"

#include "account/account_store.h"
#include "account/http_client.h"
#include "account/sign_in.h"
#include "account/sync.h"

namespace orlimo::handlers {

Reply account_status(const Caller&) { return Reply::of(account_status_of(load_account())); }

void sign_in(const Caller&, Answer answer) {
  start_sign_in([answer = std::move(answer)](std::optional<std::string> error) {
    answer(error ? Reply::fail(*error) : Reply::null());
  });
}

// Sign-out completes locally whatever the service says, also when it cannot be reached.
Reply sign_out(const Caller&) {
  if (auto account = load_account()) http_send({"POST", "/api/auth/logout", account->token, std::nullopt});
  {
    // Removing the record and clearing stale copies under the account lock keeps a sync that holds
    // it from saving the record back in between.
    std::lock_guard lock(account_lock());
    save_account(std::nullopt);
    remove_stale_account_files();
  }
  emit_account();
  return Reply::null();
}

Reply account_sync(const Caller&) {
  sync_settings();
  return Reply::null();
}

}  // namespace orlimo::handlers
