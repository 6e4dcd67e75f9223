#include "account/sign_in.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/account_store.h"
#include "account/http_client.h"
#include "account/sync.h"
#include "lib/bridge/shell.h"
#include "lib/bridge/shell_commands.h"
#include "lib/handles/glib.h"
#include "lib/rules/sign_in_text.h"

namespace orlimo {

using nlohmann::json;

namespace {

// A request line longer than this is no callback (it gets "Not found"); reading stops there.
constexpr std::size_t line_limit = 16 * 1024;

std::optional<std::string> random_text(int bytes) {
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1) return std::nullopt;
  return base64url(raw);
}

guint add_timeout(std::chrono::milliseconds after, GSourceFunc fn, gpointer data) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(after.count()), fn, data, nullptr);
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

// One accepted connection. It owns itself from the accept until its answer is written and it is closed;
// while it is being read the listener knows it, and forgets it (cancelling the read) when it closes first.
struct CallbackListener::Connection {
  GObjectPtr<GSocketConnection> stream;
  GObjectPtr<GCancellable> cancel{adopt, g_cancellable_new()};
  guint timer = 0;  // the read's or the write's time limit
  CallbackListener* listener = nullptr;
  std::string bytes;
  std::string answer;
  char block[4096];

  ~Connection() {
    if (timer) g_source_remove(timer);
  }

  // At its time limit the pending read or write is cancelled; its callback goes on from there.
  void arm(std::chrono::milliseconds limit) {
    timer = add_timeout(
        limit,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Connection*>(data);
          c->timer = 0;
          g_cancellable_cancel(c->cancel.get());
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void read_more() {
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(stream.get())), block, sizeof block,
                              G_PRIORITY_DEFAULT, cancel.get(), on_read, this);
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* c = static_cast<Connection*>(data);
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    if (!c->listener) {  // the listener closed meanwhile: the connection is dropped unanswered
      c->close();
      return;
    }
    if (n > 0) {
      c->bytes.append(c->block, static_cast<std::size_t>(n));
      if (const std::size_t lf = c->bytes.find('\n'); lf != std::string::npos)
        return c->reply(c->bytes.substr(0, lf + 1));
      if (c->bytes.size() < line_limit) return c->read_more();
      return c->reply("");  // cut off, it could carry a cut code
    }
    // The end of input, a read error or the time limit: what came so far is the line.
    c->reply(c->bytes);
  }

  // Answers the request `line` and, when it was the sign-in's own callback, ends the listener's wait
  // (after which the listener may be gone: nothing here touches it again).
  void reply(const std::string& line) {
    if (timer) g_source_remove(std::exchange(timer, 0));
    CallbackListener* owner = std::exchange(listener, nullptr);
    owner->reading_.erase(this);

    std::optional<CallbackOutcome> outcome;
    CallbackAnswer kind = CallbackAnswer::not_found;
    const RequestTarget target = request_target(line);
    if (target.path == "/auth" && target.query) {
      const auto app_state = query_value(*target.query, "app_state");
      if (app_state && *app_state == owner->state_) {
        const auto code = query_value(*target.query, "code");
        kind = code ? CallbackAnswer::signed_in : CallbackAnswer::cancelled;
        outcome = code ? CallbackOutcome(CallbackCode{*code}) : CallbackOutcome(SignInError{sign_in_cancelled});
      }
    }
    answer = callback_response(kind);
    cancel = GObjectPtr<GCancellable>(adopt, g_cancellable_new());
    arm(owner->wait_.read_limit);
    g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(stream.get())), answer.data(),
                                    answer.size(), G_PRIORITY_DEFAULT, cancel.get(), on_written, this);
    if (outcome) owner->end(std::move(*outcome));
  }

  static void on_written(GObject* source, GAsyncResult* result, gpointer data) {
    // Write failures are ignored: the browser is gone, or it did not take the answer in time.
    g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
    static_cast<Connection*>(data)->close();
  }

  // Closing a socket with unread input makes the kernel reset the connection, which can cost the
  // browser the page it was just sent: end our side first and drop what is still queued.
  void close() {
    GSocket* socket = g_socket_connection_get_socket(stream.get());
    g_socket_shutdown(socket, FALSE, TRUE, nullptr);
    char sink[4096];
    while (g_socket_receive_with_blocking(socket, sink, sizeof sink, FALSE, nullptr, nullptr) > 0) {
    }
    g_io_stream_close(G_IO_STREAM(stream.get()), nullptr, nullptr);
    delete this;
  }
};

CallbackListener::CallbackListener(std::string state, CallbackWait wait, Done done)
    : state_(std::move(state)), wait_(wait), done_(std::move(done)) {}

std::variant<std::unique_ptr<CallbackListener>, SignInError> CallbackListener::open(std::string state,
                                                                                    CallbackWait wait, Done done) {
  std::unique_ptr<CallbackListener> self(new CallbackListener(std::move(state), wait, std::move(done)));
  self->service_ = g_socket_service_new();
  GObjectPtr<GInetAddress> loopback(adopt, g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  GObjectPtr<GSocketAddress> address(adopt, g_inet_socket_address_new(loopback.get(), 0));
  GSocketAddress* bound = nullptr;
  GErrorOut error;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(self->service_), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, error.out()))
    return SignInError{error.get()->message};
  const GObjectPtr<GSocketAddress> effective(adopt, bound);
  self->port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective.get()));
  self->incoming_ = g_signal_connect(self->service_, "incoming", G_CALLBACK(on_incoming), self.get());
  self->deadline_ = add_timeout(wait.limit, on_deadline, self.get());
  g_socket_service_start(self->service_);
  return self;
}

CallbackListener::~CallbackListener() { close(); }

void CallbackListener::close() {
  if (deadline_) g_source_remove(std::exchange(deadline_, 0));
  if (service_) {
    g_signal_handler_disconnect(service_, incoming_);
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(std::exchange(service_, nullptr));
  }
  for (Connection* c : reading_) {
    c->listener = nullptr;
    g_cancellable_cancel(c->cancel.get());
  }
  reading_.clear();
}

void CallbackListener::end(CallbackOutcome outcome) {
  close();
  // Taken out first: `done` may destroy this listener.
  if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
}

gboolean CallbackListener::on_incoming(GSocketService*, GSocketConnection* stream, GObject*, gpointer data) {
  auto* self = static_cast<CallbackListener*>(data);
  auto* c = new Connection;
  c->stream = GObjectPtr<GSocketConnection>(add_ref, stream);
  c->listener = self;
  self->reading_.insert(c);
  c->arm(self->wait_.read_limit);
  c->read_more();
  return TRUE;
}

gboolean CallbackListener::on_deadline(gpointer data) {
  auto* self = static_cast<CallbackListener*>(data);
  self->deadline_ = 0;
  self->end(SignInError{sign_in_timed_out});
  return G_SOURCE_REMOVE;
}

namespace {

// One sign-in from its start to its answer, on the main thread. While it waits it holds its listener;
// while its code is exchanged on a worker it holds nothing but its answer.
struct Attempt {
  unsigned id = 0;
  std::string verifier;
  std::unique_ptr<CallbackListener> listener;
  std::function<void(std::optional<std::string>)> finished;
};

// Kept for the life of the process: an attempt still waiting at quit holds the page's reply, which must
// not be released by a static destructor after WebKit has gone.
std::unique_ptr<Attempt>& live_attempt() {
  static auto* live = new std::unique_ptr<Attempt>;
  return *live;
}
unsigned attempts = 0;
// The live attempt's id for the exchange worker, which must not store an account for an attempt that a
// newer one replaced; 0 when none.
std::atomic<unsigned> live_id{0};

// Ends the live attempt, if any, with `outcome` (its listener closed first).
void end_live(std::optional<std::string> outcome) {
  std::unique_ptr<Attempt> ended = std::exchange(live_attempt(), nullptr);
  if (!ended) return;
  live_id = 0;
  ended->listener.reset();
  ended->finished(std::move(outcome));
}

// The exchange and what follows it, on a worker: the code and the verifier buy the token, the record is
// stored and announced, and the first sync runs. Its outcome does not change the sign-in's.
Reply exchange(unsigned id, const std::string& code, const std::string& verifier) {
  const json request = {{"code", code}, {"verifier", verifier}};
  const HttpResult exchanged = http_send({"POST", "/api/apps/token", std::nullopt, request.dump()});
  if (!exchanged.ok()) return Reply::fail(sign_in_failed);
  // The reader's own error text means nothing to the user.
  const json reply = json::parse(*exchanged.body, nullptr, /*allow_exceptions=*/false);
  const auto text = [](const json& object, const char* key) -> std::optional<std::string> {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto token = text(reply, "token");
  if (!token) return Reply::fail(sign_in_failed);
  const json user = reply.is_object() && reply.contains("user") ? reply["user"] : json(nullptr);
  if (live_id.load() != id) return Reply::fail(sign_in_cancelled);
  const Account account{*token, text(user, "name").value_or(""), text(user, "email").value_or(""), std::nullopt, 0, 0};
  {
    std::lock_guard lock(account_lock());
    save_account(account);
  }
  emit_account();
  sync_settings();
  return Reply::null();
}

void exchanged(unsigned id, const Reply& r) {
  const Attempt* live = live_attempt().get();
  if (live && live->id == id) return end_live(r.ok ? std::nullopt : std::optional(r.error));
  // A newer attempt started while this one was signing in; it is not needed any more.
  if (r.ok) end_live(std::string(sign_in_cancelled));
}

void callback_came(unsigned id, CallbackOutcome outcome) {
  Attempt* live = live_attempt().get();
  if (!live || live->id != id) return;
  if (auto* error = std::get_if<SignInError>(&outcome)) return end_live(error->message);
  live->listener.reset();
  run_on_worker([id, code = std::get<CallbackCode>(outcome).code,
                 verifier = live->verifier] { return exchange(id, code, verifier); },
                [id](const Reply& r) { exchanged(id, r); });
}

// The browser's program ended with a failure while its attempt waits for it: said now, not at the deadline.
void browser_failed(unsigned id) {
  const Attempt* live = live_attempt().get();
  if (live && live->id == id && live->listener) end_live(std::string(sign_in_no_browser));
}

}  // namespace

void start_sign_in(std::function<void(std::optional<std::string>)> finished) {
  // One attempt at a time: a new one replaces the one before it, which ends as cancelled (the popup does
  // not show that).
  end_live(std::string(sign_in_cancelled));
  const auto secrets = make_sign_in_secrets();
  if (!secrets) return finished(std::string(sign_in_failed));
  auto attempt = std::make_unique<Attempt>();
  attempt->id = ++attempts;
  attempt->verifier = secrets->verifier;
  attempt->finished = std::move(finished);
  auto opened = CallbackListener::open(secrets->state, CallbackWait{},
                                       [id = attempt->id](CallbackOutcome o) { callback_came(id, std::move(o)); });
  if (auto* error = std::get_if<SignInError>(&opened)) return attempt->finished(error->message);
  attempt->listener = std::move(std::get<std::unique_ptr<CallbackListener>>(opened));
  // A browser that cannot be started is said at once; the listener closes with the attempt.
  const std::uint16_t port = attempt->listener->port();
  const std::string start = start_address(account_base(), port, secrets->challenge, secrets->state);
  if (auto error = open_in_browser(start, [id = attempt->id] { browser_failed(id); })) {
    attempt->listener.reset();
    return attempt->finished(*error);
  }
  live_id = attempt->id;
  live_attempt() = std::move(attempt);
}

}  // namespace orlimo
