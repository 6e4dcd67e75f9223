// What keeps the process tree small: environment for the toolkits, set before they start.
#pragma once

namespace orlimo {

/// Before GTK and WebKit start: no GL in GDK and no DMA-BUF renderer in WebKit, whose software GL
/// stack (Mesa's llvmpipe) the three small pages never need, and no JavaScript JIT in the web process.
/// Leaves any value the user set alone, and records the names it set in own_environment(), so programs
/// the app launches do not inherit them.
void set_lean_environment();

}  // namespace orlimo
