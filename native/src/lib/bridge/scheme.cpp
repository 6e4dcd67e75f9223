/*
 * Answers page requests for the app's scheme. serve_page keeps only URIs that is_app_page accepts,
 * maps the path to a file name through page_file, and fetches its bytes with page_bytes. Those
 * bytes come from ORLIMO_WEB_DIR on disk or from the compiled resources under resource_root's web
 * folder. The request ends with a memory-stream response typed by the name, or a not-found error.
 */
#include "lib/bridge/scheme.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/rules/page_path.h"
#include "lib/rules/url_policy.h"
#include "lib/store/files.h"

namespace orlimo {

namespace {

GBytesPtr page_bytes(const std::string& name) {
  // An empty ORLIMO_WEB_DIR counts as unset. A set one is the only source: a file missing there
  // gives null, with no fallback to the resources.
  if (const char* dir = std::getenv("ORLIMO_WEB_DIR"); dir && dir[0]) {
    auto text = read_file(std::filesystem::path(dir) / name);
    return GBytesPtr(text ? g_bytes_new(text->data(), text->size()) : nullptr);
  }
  const std::string res = std::string(config::resource_root) + "/web/" + name;
  return GBytesPtr(g_resources_lookup_data(res.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
}

}  // namespace

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null URI or path, a URI that is not an app page, or a path page_file refuses all leave no
  // name, and so end in the same not-found error below.
  const auto name = uri && path && is_app_page(uri) ? page_file(path) : std::nullopt;
  const GBytesPtr bytes = name ? page_bytes(*name) : nullptr;
  if (!bytes) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page at %s", uri ? uri : ""));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  GObjectPtr<GInputStream> stream(adopt, g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      adopt, webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  // The MIME type comes from the mapped file name, not the raw request path.
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime_type(*name)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace orlimo
