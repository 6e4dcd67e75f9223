// The text of the login item: an XDG autostart entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// One argument of a desktop entry's Exec key: always quoted, with `"`, `` ` ``, `$` and `\` escaped
/// for the Exec rule, `%` doubled, and then `\` escaped again for the string rule. None for a text with
/// a control character, which an Exec value cannot carry.
std::optional<std::string> desktop_exec_arg(std::string_view arg);

/// The whole autostart entry for the binary at `exe` (an absolute path: the login session starts it
/// without this program's PATH), with the name and icon of the application's desktop entry.
std::optional<std::string> autostart_entry(std::string_view exe);

}  // namespace orlimo
