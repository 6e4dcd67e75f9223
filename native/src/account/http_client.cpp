#include "account/http_client.h"

#include <cstdlib>
#include <mutex>

#include "lib/config.h"
#include "lib/handles/curl.h"
#include "lib/rules/account_base.h"

namespace orlimo {

namespace {

constexpr long request_limit_ms = 20000;
constexpr long max_redirects = 5;

const char* base_variable() { return std::getenv("ORLIMO_ACCOUNT_BASE"); }

// Connections, TLS sessions and name lookups are shared between requests of any thread; curl asks for
// a lock per kind of shared data.
struct SharedConnections {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

SharedConnections& client() {
  // Created on first use and never destroyed: a request may still be running on another thread while
  // the process exits.
  static SharedConnections* shared = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* s = new SharedConnections;
    s->share = curl_share_init();
    curl_share_setopt(
        s->share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
          static_cast<SharedConnections*>(user)->locks[data].lock();
        });
    curl_share_setopt(
        s->share, CURLSHOPT_UNLOCKFUNC,
        +[](CURL*, curl_lock_data data, void* user) { static_cast<SharedConnections*>(user)->locks[data].unlock(); });
    curl_share_setopt(s->share, CURLSHOPT_USERDATA, s);
    curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    return s;
  }();
  return *shared;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

const std::string& account_base() {
  // Never destroyed: a sync may still be sending while the process exits.
  static const auto* base = new std::string([] {
    const char* value = base_variable();
    if (value) {
      if (auto allowed = allowed_account_base(value)) return *allowed;
    }
    return std::string(config::account_base);
  }());
  return *base;
}

std::optional<std::string> account_base_problem() {
  const char* value = base_variable();
  if (!value || allowed_account_base(value)) return std::nullopt;
  return std::string("ORLIMO_ACCOUNT_BASE=") + value +
         " is refused: it must be an https:// address, or http://127.0.0.1:PORT or http://localhost:PORT";
}

HttpResult http_send(const HttpRequest& r) {
  SharedConnections& shared = client();
  CurlEasy curl(curl_easy_init());
  if (!curl) return {};
  const std::string url = account_base() + std::string(r.path);
  const bool plain = account_base().starts_with("http://");
  std::string answer;
  CurlSlist headers;
  if (r.token) append_header(headers, ("Authorization: Bearer " + *r.token).c_str());
  if (r.json) append_header(headers, "Content-Type: application/json");

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_SHARE, shared.share);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // A body makes the request a POST; PUT is named on top of it. A custom method would otherwise be kept
  // on a redirect that should turn into GET.
  if (r.method == "PUT") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
  if (r.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (r.json) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.json->c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.json->size()));
  } else if (r.method != "GET") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request_limit_ms);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, max_redirects);
  // A redirect never downgrades to plain HTTP (only the loopback stand-in speaks it), and curl drops
  // the Authorization header when a redirect leads to another host.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, plain ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, plain ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Worker threads: no SIGALRM for name resolution time-outs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  const std::string agent = std::string(config::product) + "/" + std::string(config::version);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());

  HttpResult result;
  if (curl_easy_perform(c) != CURLE_OK) return result;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
  if (result.status >= 400) return result;
  result.body = std::move(answer);
  return result;
}

}  // namespace orlimo
