// The command line comes first (options and commands that need no display); then the program proper,
// from the module that brings in GTK and WebKit.
#include <unistd.h>

#include <cstdio>

#include "lib/cli/app_loader.h"
#include "lib/cli/command.h"
#include "lib/rules/command_line.h"

int main(int argc, char** argv) {
  if (const auto status = orlimo::run_command_line(argc, argv)) {
    // A command's output is all written by now; what exit() would add is the libraries' teardown
    // (JavaScriptCore's, GLib's, the C++ runtime's), a millisecond of a short command that keeps
    // nothing. Output that cannot be flushed is still a failure.
    const bool flushed = std::fflush(nullptr) == 0;
    _exit(flushed || *status != orlimo::exit_ok ? *status : orlimo::exit_broken);
  }
  return orlimo::start_application(argc, argv);
}
