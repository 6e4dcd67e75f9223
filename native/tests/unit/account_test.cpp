// The account store on real files, the proof key, and the loopback callback's wait on real sockets.
#include <arpa/inet.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "account/account_store.h"
#include "account/sign_in.h"
#include "lib/handles/fd.h"
#include "lib/store/files.h"

namespace orlimo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AccountFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orlimo-account-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    unsetenv("XDG_CONFIG_HOME");
  }
  fs::path dir_;
};

TEST_F(AccountFile, SaveLoadRemove) {
  EXPECT_FALSE(load_account());
  const Account a{"tok", "Ann", "a@x", R"({"zone":"UTC"})", 10, 20};
  save_account(a);
  const auto path = *account_path();
  EXPECT_EQ(path, dir_ / "com.fenwyck.Orlimo" / "account.json");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const auto back = load_account();
  ASSERT_TRUE(back);
  EXPECT_EQ(account_text(*back), account_text(a));
  save_account(std::nullopt);
  EXPECT_FALSE(fs::exists(path));
  save_account(std::nullopt);  // already gone: nothing to do
}

TEST_F(AccountFile, DamagedFileReadsAsSignedOutAndStays) {
  save_account(Account{"tok", "Ann", "a@x", std::nullopt, 0, 0});
  const auto path = *account_path();
  std::ofstream(path, std::ios::trunc) << R"({"token":"tok","name":"Ann")";
  EXPECT_FALSE(load_account());
  EXPECT_TRUE(fs::exists(path));
}

TEST(ProofKey, S256OfTheRfc7636Verifier) {
  EXPECT_EQ(s256_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const auto a = make_sign_in_secrets(), b = make_sign_in_secrets();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->verifier.size(), 64u);
  EXPECT_EQ(a->challenge.size(), 43u);
  EXPECT_EQ(a->state.size(), 22u);
  EXPECT_EQ(a->challenge, s256_challenge(a->verifier));
  EXPECT_EQ(a->challenge.find('='), std::string::npos);
  EXPECT_NE(a->verifier, b->verifier);
  EXPECT_NE(a->state, b->state);
}

// The listener served on the test's main context, as the app serves it on its main loop, and clients on
// threads of their own that send raw bytes and read the whole answer while the test iterates the context.
class Callback : public ::testing::Test {
 protected:
  void open(CallbackWait wait) {
    auto opened = CallbackListener::open("the-state", wait, [this](CallbackOutcome o) { outcome_ = std::move(o); });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<CallbackListener>>(opened));
    listener_ = std::move(std::get<std::unique_ptr<CallbackListener>>(opened));
    port_ = listener_->port();
  }

  // Runs `client` on a thread while the main context serves; its result.
  template <class F>
  auto client(F client) {
    std::atomic<bool> done{false};
    auto result = std::async(std::launch::async, [&] {
      auto r = client();
      done = true;
      g_main_context_wakeup(nullptr);
      return r;
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    return result.get();
  }

  // Serves until the wait has ended.
  CallbackOutcome outcome() {
    while (!outcome_) g_main_context_iteration(nullptr, TRUE);
    return *outcome_;
  }

  UniqueFd connect_client() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return UniqueFd();
    return fd;
  }

  static std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  std::string request(const std::string& bytes) {
    return client([&] {
      UniqueFd fd = connect_client();
      ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      return read_all(fd.get());
    });
  }

  std::unique_ptr<CallbackListener> listener_;
  std::optional<CallbackOutcome> outcome_;
  std::uint16_t port_ = 0;
};

std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

TEST_F(Callback, OtherRequestsGetNotFoundUntilTheRightStateThenTheListenerCloses) {
  open({.limit = 20s});
  const std::string not_found = "HTTP/1.1 404 Not Found";
  for (const std::string& line :
       std::vector<std::string>{"GET /favicon.ico HTTP/1.1\r\n", "GET /auth?code=x&app_state=stale HTTP/1.1\r\n",
                                "GET /auth?code=x HTTP/1.1\r\n", "GET /auth/?code=x&app_state=the-state HTTP/1.1\r\n",
                                "GET /auth HTTP/1.1\r\n", "garbage\r\n",
                                // a line that never ends is read no further than its limit
                                "GET /auth?code=x&app_state=the-state&" + std::string(20000, 'p')})
    EXPECT_EQ(status_line(request(line)), not_found) << line.substr(0, 60);
  EXPECT_FALSE(outcome_);
  // The state arrives percent-encoded; values are decoded before the comparison.
  const std::string ok =
      request("GET /auth?code=abc%2B1&app_state=the%2Dstate HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n");
  EXPECT_EQ(status_line(ok), "HTTP/1.1 200 OK");
  EXPECT_NE(ok.find("signed in to Orlimo"), std::string::npos);
  auto r = outcome();
  ASSERT_TRUE(std::holds_alternative<CallbackCode>(r));
  EXPECT_EQ(std::get<CallbackCode>(r).code, "abc+1");
  EXPECT_FALSE(connect_client()) << "the listener is closed once the wait has ended";
}

// The browser is left on a page that says so, not on a bare "Not found".
TEST_F(Callback, RightStateWithoutCodeIsCancelled) {
  open({.limit = 20s});
  const std::string answer = request("GET /auth?error=access_denied&app_state=the-state HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("Sign-in to Orlimo was cancelled."), std::string::npos);
  auto r = outcome();
  ASSERT_TRUE(std::holds_alternative<SignInError>(r));
  EXPECT_EQ(std::get<SignInError>(r).message, "Sign-in was cancelled.");
}

// What a newer sign-in does to this one: the listener closes at once, a connection still being read is
// dropped unanswered, and the wait ends without a word.
TEST_F(Callback, ClosingEndsTheWaitSilently) {
  open({.limit = 300s});
  UniqueFd pending = client([&] { return connect_client(); });
  ASSERT_TRUE(pending);
  g_main_context_iteration(nullptr, FALSE);
  listener_.reset();
  EXPECT_EQ(client([&] { return read_all(pending.get()); }), "");
  EXPECT_FALSE(connect_client());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(outcome_);
}

TEST_F(Callback, NoCallbackBeforeTheDeadlineTimesOut) {
  open({.limit = 300ms});
  auto r = outcome();
  ASSERT_TRUE(std::holds_alternative<SignInError>(r));
  EXPECT_EQ(std::get<SignInError>(r).message, "Sign-in timed out \u2014 please try again.");
  EXPECT_FALSE(connect_client());
}

TEST_F(Callback, SilentConnectionIsAnsweredAtItsReadLimitAndTheWaitGoesOn) {
  open({.limit = 20s, .read_limit = 200ms});
  UniqueFd silent = connect_client();
  EXPECT_EQ(status_line(client([&] { return read_all(silent.get()); })), "HTTP/1.1 404 Not Found");
  request("GET /auth?code=c&app_state=the-state HTTP/1.1\r\n");
  auto r = outcome();
  ASSERT_TRUE(std::holds_alternative<CallbackCode>(r));
  EXPECT_EQ(std::get<CallbackCode>(r).code, "c");
}

// Each connection is read on its own: one that sends nothing holds up neither the callback behind it nor
// the wait's end, whose deadline comes long before its read limit.
TEST_F(Callback, SilentConnectionDoesNotHoldUpTheCallback) {
  open({.limit = 20s, .read_limit = 120s});
  UniqueFd silent = connect_client();
  EXPECT_EQ(status_line(request("GET /auth?code=c&app_state=the-state HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
  auto r = outcome();
  ASSERT_TRUE(std::holds_alternative<CallbackCode>(r));
  EXPECT_EQ(std::get<CallbackCode>(r).code, "c");
  EXPECT_EQ(client([&] { return read_all(silent.get()); }), "") << "dropped when the listener closed";
}

}  // namespace
}  // namespace orlimo
