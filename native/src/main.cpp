// The command line comes first (options and commands that need no display), then the application.
#include "lib/app/app.h"
#include "lib/cli/command.h"

int main(int argc, char** argv) {
  if (const auto status = orlimo::run_command_line(argc, argv)) return *status;
  return orlimo::run_application(argc, argv);
}
