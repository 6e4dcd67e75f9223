// The account store on real files, the proof key, and the loopback callback's wait on a real socket.
#include <arpa/inet.h>
#include <fcntl.h>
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

// A listener on a free loopback port, and a client that sends raw bytes and reads the whole answer.
class Callback : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener_.get(), 8), 0);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }

  std::future<std::variant<CallbackCode, SignInError>> wait(std::chrono::milliseconds limit,
                                                            std::chrono::milliseconds read = 5000ms) {
    return std::async(std::launch::async, [this, limit, read] {
      return wait_for_callback(listener_.get(), "the-state",
                               {.deadline = std::chrono::steady_clock::now() + limit, .read_limit = read});
    });
  }

  UniqueFd connect_client() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }

  static std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  std::string request(const std::string& bytes) {
    UniqueFd fd = connect_client();
    ::send(fd.get(), bytes.data(), bytes.size(), 0);
    return read_all(fd.get());
  }

  UniqueFd listener_;
  std::uint16_t port_ = 0;
};

std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

TEST_F(Callback, OtherRequestsGetNotFoundUntilTheRightState) {
  auto result = wait(20s);
  const std::string not_found = "HTTP/1.1 404 Not Found";
  for (const char* line : {"GET /favicon.ico HTTP/1.1\r\n", "GET /auth?code=x&app_state=stale HTTP/1.1\r\n",
                           "GET /auth?code=x HTTP/1.1\r\n", "GET /auth/?code=x&app_state=the-state HTTP/1.1\r\n",
                           "GET /auth HTTP/1.1\r\n", "garbage\r\n"})
    EXPECT_EQ(status_line(request(line)), not_found) << line;
  // The state arrives percent-encoded; values are decoded before the comparison.
  const std::string ok =
      request("GET /auth?code=abc%2B1&app_state=the%2Dstate HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n");
  EXPECT_EQ(status_line(ok), "HTTP/1.1 200 OK");
  EXPECT_NE(ok.find("signed in to Orlimo"), std::string::npos);
  auto r = result.get();
  ASSERT_TRUE(std::holds_alternative<CallbackCode>(r));
  EXPECT_EQ(std::get<CallbackCode>(r).code, "abc+1");
}

// The browser is left on a page that says so, not on a bare "Not found".
TEST_F(Callback, RightStateWithoutCodeIsCancelled) {
  auto result = wait(20s);
  const std::string answer = request("GET /auth?error=access_denied&app_state=the-state HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("Sign-in to Orlimo was cancelled."), std::string::npos);
  auto r = result.get();
  ASSERT_TRUE(std::holds_alternative<SignInError>(r));
  EXPECT_EQ(std::get<SignInError>(r).message, "Sign-in was cancelled.");
}

// A newer sign-in replaces this one: the wait ends as cancelled (which the popup does not show), long before
// its deadline, and its listener is free to close.
TEST_F(Callback, ANewerAttemptEndsTheWaitAsCancelled) {
  std::atomic<bool> replaced{false};
  auto result = std::async(std::launch::async, [&] {
    return wait_for_callback(
        listener_.get(), "the-state",
        {.deadline = std::chrono::steady_clock::now() + 300s, .replaced = [&] { return replaced.load(); }});
  });
  replaced = true;
  auto r = result.get();
  ASSERT_TRUE(std::holds_alternative<SignInError>(r));
  EXPECT_EQ(std::get<SignInError>(r).message, "Sign-in was cancelled.");
}

TEST_F(Callback, NoCallbackBeforeTheDeadlineTimesOut) {
  auto r = wait(300ms).get();
  ASSERT_TRUE(std::holds_alternative<SignInError>(r));
  EXPECT_EQ(std::get<SignInError>(r).message, "Sign-in timed out \u2014 please try again.");
}

TEST_F(Callback, SilentConnectionIsAnsweredAtItsReadLimitAndTheWaitGoesOn) {
  auto result = wait(20s, 200ms);
  UniqueFd silent = connect_client();
  EXPECT_EQ(status_line(read_all(silent.get())), "HTTP/1.1 404 Not Found");
  request("GET /auth?code=c&app_state=the-state HTTP/1.1\r\n");
  auto r = result.get();
  ASSERT_TRUE(std::holds_alternative<CallbackCode>(r));
  EXPECT_EQ(std::get<CallbackCode>(r).code, "c");
}

}  // namespace
}  // namespace orlimo
