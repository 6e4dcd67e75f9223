// Which account service base addresses the program may talk to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// The base address to use for `value`, without a trailing "/", when it is allowed: any "https://"
/// address, or plain "http://" on loopback only ("http://127.0.0.1:PORT", "http://localhost:PORT"),
/// where a token sent in clear cannot leave the machine. None for anything else.
std::optional<std::string> allowed_account_base(std::string_view value);

}  // namespace orlimo
