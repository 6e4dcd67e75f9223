/*
 * Splits off the program name, parses the rest into a CommandLine and runs the chosen command,
 * printing version or usage text itself and handing convert and show-card to their runners; start
 * yields no status, leaving the launch to the caller.
 */
#include "lib/cli/command.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "lib/cli/convert.h"
#include "lib/cli/show_card.h"
#include "lib/rules/command_line.h"

namespace orlimo {

std::optional<int> run_command_line(int argc, char** argv) {
  // With argc 0 the range is empty rather than starting past the end.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = parse_command_line(args);
  switch (line.command) {
    case Command::start:
      return std::nullopt;
    case Command::version:
      std::printf("%s\n", version_text().c_str());
      return exit_ok;
    case Command::help:
      std::fputs(usage_text().c_str(), stdout);
      return exit_ok;
    case Command::convert_help:
      std::fputs(convert_usage_text().c_str(), stdout);
      return exit_ok;
    case Command::convert:
      return run_convert(line.convert);
    case Command::show_card:
      return run_show_card();
    case Command::usage_error:
      std::fprintf(stderr, "orlimo: %s\nTry 'orlimo --help' for more information.\n", line.error.c_str());
      return exit_usage;
  }
  return exit_usage;
}

}  // namespace orlimo
