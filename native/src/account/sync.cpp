#include "account/sync.h"

namespace orlimo {

// The sync itself lands with the settings sync; sign-in already calls it where it belongs.
void sync_settings() {}

}  // namespace orlimo
