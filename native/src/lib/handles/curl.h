// Owners for libcurl handles.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace orlimo {

struct CurlEasyCleanup {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlSlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

/// Appends `line` to the list held by `list` (curl_slist_append hands back the new head, or null on
/// failure, leaving the old list in place).
inline bool append_header(CurlSlist& list, const char* line) {
  curl_slist* head = curl_slist_append(list.get(), line);
  if (!head) return false;
  list.release();
  list.reset(head);
  return true;
}

}  // namespace orlimo
