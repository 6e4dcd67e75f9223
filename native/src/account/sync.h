// Settings follow the account: a sync reconciles the local settings record with the service's copy.
#pragma once

namespace orlimo {

/// One whole sync (any thread but the main one); silent, and a no-op when signed out.
void sync_settings();

}  // namespace orlimo
