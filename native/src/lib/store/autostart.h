// The login item: an XDG autostart entry that starts the running binary at login.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/rules/desktop_entry.h"

namespace orlimo {

/// `<autostart dir>/com.fenwyck.Orlimo.desktop`.
std::optional<std::filesystem::path> autostart_entry_path();

/// Whether the entry exists; none when that cannot be told.
std::optional<bool> autostart_enabled();

/// Writes (true) or removes (false) the entry; false on failure.
bool set_autostart(bool on);

}  // namespace orlimo
