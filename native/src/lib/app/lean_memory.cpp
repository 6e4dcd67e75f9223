#include "lib/app/lean_memory.h"

#include <cstdlib>
#include <utility>

#include "lib/bridge/shell.h"

namespace orlimo {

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

}  // namespace orlimo
