// The `orlimo` scheme: serves the app's pages from the resources compiled into the binary, or from
// ORLIMO_WEB_DIR when it is set.
#pragma once

#include <webkit2/webkit2.h>

namespace orlimo {

/// The handler registered for the page scheme on the shared web context.
void serve_page(WebKitURISchemeRequest* request, gpointer);

}  // namespace orlimo
