// The page commands of the account: its status, sign-in, sign-out and a sync on demand.
#pragma once

#include "lib/bridge/commands.h"

namespace orlimo::handlers {

Reply account_status(const Caller&);
/// Answers when the sign-in ends; the wait for the browser runs on the main loop.
void sign_in(const Caller&, Answer answer);
Reply sign_out(const Caller&);
Reply account_sync(const Caller&);

}  // namespace orlimo::handlers
