// Requests on a window another client destroyed (xdotool windowclose, a misbehaving window manager).
#pragma once

namespace orlimo {

/// Lets the program live through the errors that requests on one of its windows give once another
/// client has destroyed that window, in the moment before the toolkit learns of it: a window error for
/// a core request that changes or unmaps a window, and a window error or an extension's own error for an
/// extension request (pointer, cursor, RENDER picture), are dropped; every other error goes to the
/// toolkit's handler as before. Call once GDK has opened the
/// display (main thread).
void survive_outside_window_destruction();

}  // namespace orlimo
