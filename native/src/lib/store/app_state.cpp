/*
 * Hands out the one AppState, created on first call and never freed.
 */
#include "lib/store/app_state.h"

namespace orlimo {

AppState& app_state() {
  static AppState* state = new AppState;
  return *state;
}

}  // namespace orlimo
