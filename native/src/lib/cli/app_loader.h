// Starts the program proper from its module, which alone brings in GTK and WebKit.
#pragma once

namespace orlimo {

/// Loads the application module and runs it; its exit status, or 1 when it cannot be loaded.
int start_application(int argc, char** argv);

}  // namespace orlimo
