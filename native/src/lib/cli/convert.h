// `orlimo convert`: the card's answer in a terminal, with no display, bus, window or web process.
#pragma once

#include "lib/rules/command_line.h"

namespace orlimo {

/// Answers the exit status: done, nothing read in TEXT, a usage error (an unknown zone) or a broken build.
int run_convert(const ConvertOptions& options);

}  // namespace orlimo
