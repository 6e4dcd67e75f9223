// The command line, run before GTK or the session bus is touched.
#pragma once

#include <optional>

namespace orlimo {

/// Runs what the arguments ask for and answers the exit status; none when the program should start
/// (no arguments), which is left to the application.
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace orlimo
