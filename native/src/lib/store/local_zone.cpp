/*
 * Resolves the local zone name once, through a lambda run on the first call, from GLib's local
 * zone identifier mapped by zone_name; later calls return the cached value.
 */
#include "lib/store/local_zone.h"

#include <glib.h>

#include "lib/handles/glib.h"
#include "lib/rules/system_zone.h"

namespace orlimo {

const std::optional<std::string>& local_zone_name() {
  static const std::optional<std::string> name = []() -> std::optional<std::string> {
    const RefPtr<GTimeZone, g_time_zone_ref, g_time_zone_unref> tz(adopt, g_time_zone_new_local());
    const char* id = tz ? g_time_zone_get_identifier(tz.get()) : nullptr;
    return id ? zone_name(id) : std::nullopt;
  }();
  return name;
}

}  // namespace orlimo
