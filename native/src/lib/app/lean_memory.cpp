#include "lib/app/lean_memory.h"

#include <glib.h>
#include <malloc.h>

#include <cstdlib>
#include <string>

#include "lib/app/app.h"

namespace orlimo {

namespace {

// Long enough for the three pages to load on a busy machine; the trim is cheap either way.
constexpr unsigned trim_delay_s = 8;

}  // namespace

void set_lean_environment() {
  // Each saves a few MB of Mesa and LLVM pages (measured with the tree's distinct resident pages).
  for (const char* name_value : {"GDK_GL=disable", "WEBKIT_DISABLE_DMABUF_RENDERER=1"}) {
    const std::string entry(name_value);
    const auto eq = entry.find('=');
    const std::string name = entry.substr(0, eq);
    if (std::getenv(name.c_str())) continue;
    setenv(name.c_str(), entry.c_str() + eq + 1, 0);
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
