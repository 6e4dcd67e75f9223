// The command line comes first (options and commands that need no display), then the application.
#include "lib/app/app.h"

int main(int argc, char** argv) { return orlimo::run_application(argc, argv); }
