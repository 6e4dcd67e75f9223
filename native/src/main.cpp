// The command line comes first (options and commands that need no display); then the program proper,
// from the module that brings in GTK and WebKit.
#include "lib/cli/app_loader.h"
#include "lib/cli/command.h"

int main(int argc, char** argv) {
  if (const auto status = orlimo::run_command_line(argc, argv)) return *status;
  return orlimo::start_application(argc, argv);
}
