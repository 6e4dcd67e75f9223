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
  // Each saves a few MB of Mesa and LLVM pages (measured with the tree's distinct resident pages).
  constexpr std::pair<const char*, const char*> settings[] = {{"GDK_GL", "disable"},
                                                              {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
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
