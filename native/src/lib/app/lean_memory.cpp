#include "lib/app/lean_memory.h"

#include <glib.h>
#include <malloc.h>

#include <cstdlib>
#include <utility>

#include "lib/app/app.h"

namespace orlimo {

namespace {

// Long enough for the three pages to load on a busy machine; the trim is cheap either way.
constexpr unsigned trim_delay_s = 8;

}  // namespace

void set_lean_environment() {
  // Measured with the tree's distinct resident pages after the first card. No GL in GDK and no DMA-BUF
  // renderer: about 6 MB of Mesa and LLVM pages. No JavaScript JIT: about 6.5 MB of executable memory
  // and compiled code in the web process, for about 1 ms more from selection to card; the pages' script
  // runs in short bursts (one card, one keystroke) that the interpreter handles well within a frame.
  constexpr std::pair<const char*, const char*> settings[] = {
      {"GDK_GL", "disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"JSC_useJIT", "0"}};
  for (const auto& [name, value] : settings) {
    if (std::getenv(name)) continue;  // the user's own choice stands
    setenv(name, value, 0);
    own_environment().push_back(name);
  }
}

void trim_heap_after_start() {
  g_timeout_add_seconds(
      trim_delay_s,
      [](gpointer) -> gboolean {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace orlimo
