#include "lib/settings/settings.h"

namespace orlimo {

AppState& app_state() {
  static AppState* state = new AppState;
  return *state;
}

}  // namespace orlimo
