// The application as a loadable module: the binary loads it only to start the program (see config.h).
#include "lib/app/app.h"

extern "C" __attribute__((visibility("default"))) int orlimo_run_application(int argc, char** argv) {
  return orlimo::run_application(argc, argv);
}
