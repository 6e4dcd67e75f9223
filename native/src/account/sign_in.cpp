#include "account/sign_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/account_store.h"
#include "account/http_client.h"
#include "account/sync.h"
#include "lib/bridge/shell.h"
#include "lib/bridge/shell_commands.h"
#include "lib/handles/fd.h"
#include "lib/rules/sign_in_text.h"

namespace orlimo {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto wait_limit = std::chrono::seconds(300);
std::atomic<unsigned> attempts{0};
constexpr auto accept_pause = std::chrono::milliseconds(100);
// A request line longer than this is no callback; reading stops there.
constexpr std::size_t line_limit = 16 * 1024;

std::optional<std::string> random_text(int bytes) {
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1) return std::nullopt;
  return base64url(raw);
}

std::string system_error() { return std::strerror(errno); }

// The bytes up to and including the first line feed, or what came before the read time-out. Reads
// in blocks, so the request's headers sent with the line are taken off the socket too.
std::string read_request_line(int fd) {
  std::string bytes;
  char block[4096];
  while (bytes.size() < line_limit) {
    const ssize_t n = ::recv(fd, block, sizeof block, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
    if (const std::size_t lf = bytes.find('\n'); lf != std::string::npos) return bytes.substr(0, lf + 1);
  }
  return bytes;
}

// Answers and closes. Closing a socket with unread input makes the kernel reset the connection, which
// can cost the browser the page it was just sent: end our side first and drop what is still queued.
void answer(UniqueFd conn, CallbackAnswer kind) {
  const std::string text = callback_response(kind);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(conn.get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // write failures are ignored
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(conn.get(), SHUT_WR);
  char sink[4096];
  while (::recv(conn.get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

// Asks the main thread to open the browser and waits for the opener's outcome.
std::optional<std::string> open_browser(const std::string& url) {
  auto outcome = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = outcome->get_future();
  run_on_main([url, outcome] { outcome->set_value(open_in_browser(url)); });
  return future.get();
}

}  // namespace

std::string s256_challenge(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  return base64url(std::string(reinterpret_cast<const char*>(digest), size));
}

std::optional<SignInSecrets> make_sign_in_secrets() {
  auto verifier = random_text(48);
  auto state = random_text(16);
  if (!verifier || !state) return std::nullopt;
  return SignInSecrets{*verifier, s256_challenge(*verifier), *state};
}

std::variant<CallbackCode, SignInError> wait_for_callback(int listener, const std::string& state,
                                                          const CallbackWait& wait) {
  for (;;) {
    // A newer attempt replaces this one: its listener closes, and it ends as cancelled, which the popup
    // does not show.
    if (wait.replaced && wait.replaced()) return SignInError{sign_in_cancelled};
    if (Clock::now() > wait.deadline) return SignInError{sign_in_timed_out};
    UniqueFd conn(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn) {
      std::this_thread::sleep_for(accept_pause);
      continue;
    }
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(wait.read_limit).count();
    const timeval tv{static_cast<time_t>(limit / 1000000), static_cast<suseconds_t>(limit % 1000000)};
    ::setsockopt(conn.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(conn.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    const RequestTarget target = request_target(read_request_line(conn.get()));
    if (target.path == "/auth" && target.query) {
      const auto app_state = query_value(*target.query, "app_state");
      if (app_state && *app_state == state) {
        const auto code = query_value(*target.query, "code");
        answer(std::move(conn), code ? CallbackAnswer::signed_in : CallbackAnswer::cancelled);
        if (code) return CallbackCode{*code};
        return SignInError{sign_in_cancelled};
      }
    }
    answer(std::move(conn), CallbackAnswer::not_found);
  }
}

std::optional<std::string> sign_in() {
  // One attempt at a time: each new one replaces the one before it.
  const unsigned attempt = ++attempts;
  const auto replaced = [attempt] { return attempts.load() != attempt; };
  const auto secrets = make_sign_in_secrets();
  if (!secrets) return std::string(sign_in_failed);

  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return system_error();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return system_error();
  const std::uint16_t port = ntohs(address.sin_port);

  if (auto error = open_browser(start_address(account_base(), port, secrets->challenge, secrets->state))) return error;
  const int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0) return system_error();

  auto waited = wait_for_callback(listener.get(), secrets->state,
                                  CallbackWait{.deadline = Clock::now() + wait_limit, .replaced = replaced});
  listener = UniqueFd();
  if (auto* error = std::get_if<SignInError>(&waited)) return error->message;

  const json request = {{"code", std::get<CallbackCode>(waited).code}, {"verifier", secrets->verifier}};
  const HttpResult exchanged = http_send({"POST", "/api/apps/token", std::nullopt, request.dump()});
  if (!exchanged.ok()) return std::string(sign_in_failed);
  json reply;
  try {
    reply = json::parse(*exchanged.body);
  } catch (const json::parse_error&) {
    // The reader's own text means nothing to the user.
    return std::string(sign_in_failed);
  }
  const auto text = [](const json& object, const char* key) -> std::optional<std::string> {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto token = text(reply, "token");
  if (!token) return std::string(sign_in_failed);
  const json& user = reply.contains("user") ? reply["user"] : json(nullptr);
  if (replaced()) return std::string(sign_in_cancelled);
  const Account account{*token, text(user, "name").value_or(""), text(user, "email").value_or(""), std::nullopt, 0, 0};

  {
    std::lock_guard lock(account_lock());
    save_account(account);
  }
  emit_account();
  // Its outcome does not change the sign-in's.
  sync_settings();
  return std::nullopt;
}

}  // namespace orlimo
