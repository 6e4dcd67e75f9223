#include "lib/app/selection_wiring.h"

#include <thread>

#include "lib/app/gnome_companion.h"
#include "lib/bridge/shell.h"
#include "lib/shortcut/shortcut.h"
#include "lib/windows/card_window.h"
#include "platform/linux/selection_watcher.h"

namespace orlimo {

namespace {

// The watcher and the forced reads run off the main thread; everything they send goes through it, and
// only to the card window.
const SelectionSink& program_sink() {
  static const SelectionSink sink{
      [](const SelectionPayload& payload) {
        run_on_main([p = nlohmann::ordered_json(payload)] { emit(Event::selection, p); });
      },
      [] { run_on_main([] { emit(Event::dismiss, nullptr); }); },
      [] { return card_state(); },
  };
  return sink;
}

}  // namespace

bool install_shortcut() {
  track_card_scale();
  // Each press reads on a thread and connection of its own, so the main loop never waits for an owner.
  return register_shortcut([] {
    if (gnome_companion_forced_read()) return;
    std::thread([] { forced_selection(program_sink()); }).detach();
  });
}

void watch_selection() {
  run_on_main(track_card_scale);
  run_selection_watcher(program_sink());
}

void link_gnome_companion(GDBusConnection* bus) {
  start_gnome_companion(
      bus, {[](const SelectionPayload& payload) { emit(Event::selection, nlohmann::ordered_json(payload)); },
            [] { emit(Event::dismiss, nullptr); }, [] { return card_state(); }});
}

}  // namespace orlimo
