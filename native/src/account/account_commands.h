// The page commands of the account: its status, sign-in, sign-out and a sync on demand.
#pragma once

#include "lib/bridge/commands.h"

namespace orlimo::handlers {

Reply account_status(const Caller&);
Reply sign_in(const Caller&);
Reply sign_out(const Caller&);
Reply account_sync(const Caller&);

}  // namespace orlimo::handlers
