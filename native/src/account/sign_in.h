// Browser sign-in: the service's start page opens in the default browser, which is sent back to a
// one-shot listener on loopback with a code; the code and the proof-key verifier buy the token. The
// listener and the attempt live on the main loop; only the token exchange and the first sync, which
// block on the network, run on a worker.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace orlimo {

inline constexpr const char* sign_in_timed_out = "Sign-in timed out \u2014 please try again.";
inline constexpr const char* sign_in_cancelled = "Sign-in was cancelled.";
inline constexpr const char* sign_in_failed = "Sign-in failed \u2014 please try again.";
inline constexpr const char* sign_in_no_browser =
    "The browser could not be started \u2014 please check your default browser.";

/// The secrets of one sign-in: 64-character verifier, its 43-character S256 challenge, 22-character
/// state, all from the system's secure random source. None when that source fails.
struct SignInSecrets {
  std::string verifier;
  std::string challenge;
  std::string state;
};
std::optional<SignInSecrets> make_sign_in_secrets();

/// base64url(SHA-256(verifier)).
std::string s256_challenge(const std::string& verifier);

struct CallbackCode {
  std::string code;
};
struct SignInError {
  std::string message;
};

using CallbackOutcome = std::variant<CallbackCode, SignInError>;

struct CallbackWait {
  std::chrono::milliseconds limit{std::chrono::seconds(300)};  // the whole wait, from the opening
  std::chrono::milliseconds read_limit{5000};                  // per accepted connection
};

/// The one-shot loopback listener of a sign-in, served on the main context of the thread that opens it
/// (no thread of its own). Each connection is read without blocking the others, up to its first line
/// feed, a size limit or `read_limit`. A request to "/auth" that carries the state in `app_state` ends
/// the wait with its code, or as cancelled when it has none, and gets a page that says which; every
/// other request gets "Not found" and the wait goes on. No callback within `limit`: timed out.
class CallbackListener {
 public:
  using Done = std::function<void(CallbackOutcome)>;

  /// Binds 127.0.0.1 on a port the system picks, or says why it cannot. `done` runs once, on that main
  /// context, with the listener already closed; it may destroy the listener.
  static std::variant<std::unique_ptr<CallbackListener>, SignInError> open(std::string state, CallbackWait wait,
                                                                           Done done);
  /// Closes the listener at once: connections still being read are dropped, and `done` never runs.
  ~CallbackListener();
  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

  std::uint16_t port() const { return port_; }

  struct Connection;

 private:
  CallbackListener(std::string state, CallbackWait wait, Done done);
  void close();
  void end(CallbackOutcome outcome);
  static gboolean on_incoming(GSocketService*, GSocketConnection*, GObject*, gpointer self);
  static gboolean on_deadline(gpointer self);

  GSocketService* service_ = nullptr;
  gulong incoming_ = 0;
  guint deadline_ = 0;
  std::string state_;
  CallbackWait wait_;
  Done done_;
  std::uint16_t port_ = 0;
  std::set<Connection*> reading_;
};

/// Starts a sign-in on the main thread and returns; `finished` runs once on the main thread when it
/// ends: none on success, else the message for the page. One attempt at a time: a new one ends the one
/// before it as cancelled (its listener closed), and a success ends any other as cancelled.
void start_sign_in(std::function<void(std::optional<std::string>)> finished);

}  // namespace orlimo
