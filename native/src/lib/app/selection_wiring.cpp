// Start-up steps 7 and 9: the global shortcut and the selection watcher, joined to the shell.
#include <thread>

#include "app.h"
#include "app_state.h"
#include "card_placement.h"
#include "selection_watcher.h"
#include "shell.h"
#include "shortcut.h"

namespace orlimo {

namespace {

// The watcher and the forced reads run off the main thread; everything they send goes through it, and
// only to the card window.
const SelectionSink& program_sink() {
  static const SelectionSink sink{
      [](const nlohmann::ordered_json& payload) {
        run_on_main([p = nlohmann::json(payload)] { emit_to("card", "selection", p); });
      },
      [] { run_on_main([] { emit_to("card", "dismiss", nullptr); }); },
      [] { return app_state().card_visible(); },
      [] { return card_geometry(); },
  };
  return sink;
}

}  // namespace

void install_shortcut() {
  track_card_scale();
  // Each press reads on a thread and connection of its own, so the main loop never waits for an owner.
  register_shortcut([] { std::thread([] { forced_selection(program_sink()); }).detach(); });
}

void watch_selection() {
  run_on_main(track_card_scale);
  run_selection_watcher(program_sink());
}

}  // namespace orlimo
