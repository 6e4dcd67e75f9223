// The computer's time-zone name, as the pages' zone data names zones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// The zone name in a zone identifier as the system gives it (the TZ setting or the /etc/localtime
/// link): without the leading ":" that TZ allows and without the path up to "zoneinfo/" (and its
/// "posix/" or "right/" copy of the database). None for a
/// text that is no zone name, such as a POSIX rule ("EST5EDT,M3.2.0,M11.1.0").
std::optional<std::string> zone_name(std::string_view identifier);

}  // namespace orlimo
