// Browser sign-in: the service's start page opens in the default browser, which is sent back to a
// one-shot listener on loopback with a code; the code and the proof-key verifier buy the token.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace orlimo {

inline constexpr const char* sign_in_timed_out = "Sign-in timed out \u2014 please try again.";
inline constexpr const char* sign_in_cancelled = "Sign-in was cancelled.";
inline constexpr const char* sign_in_failed = "Sign-in failed \u2014 please try again.";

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

struct CallbackWait {
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds read_limit{5000};  // per accepted connection
  std::function<bool()> replaced;              // true once a newer sign-in has started
};

/// Serves the non-blocking `listener` until a request to "/auth" carries `state` in `app_state`: its
/// code, or the cancellation when it has none. Every other request gets "Not found" and the wait
/// goes on; the deadline is checked between connections.
std::variant<CallbackCode, SignInError> wait_for_callback(int listener, const std::string& state,
                                                          const CallbackWait& wait);

/// The whole sign-in (a worker thread): none on success, else the message for the page.
std::optional<std::string> sign_in();

}  // namespace orlimo
