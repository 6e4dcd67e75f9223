// The computer's time zone, as the system configures it.
#pragma once

#include <optional>
#include <string>

namespace orlimo {

/// The zone name GLib resolves for this computer (TZ, else the /etc/localtime link), as the pages' zone
/// data names zones; none when the system gives no zone name. Read once; safe from any thread.
const std::optional<std::string>& local_zone_name();

}  // namespace orlimo
