#include "lib/bridge/shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/handles/glib.h"

namespace orlimo {
namespace {

using namespace std::chrono_literals;

// The thread on which an object's last reference went.
struct Released {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::thread::id> on;
};

void note_release(gpointer data, GObject*) {
  auto* released = static_cast<Released*>(data);
  std::lock_guard lock(released->mutex);
  released->on = std::this_thread::get_id();
  released->changed.notify_all();
}

// The main loop may run a worker's answer before the worker thread has unwound: here the "main loop" (this
// test's thread) runs and drops the answer while the worker still waits in post. Whatever the answer held
// must still be released here, not by the worker when it unwinds afterwards.
TEST(RunOnWorker, WhatTheAnswerHoldsIsReleasedOnTheMainThread) {
  Released released;
  GObjectPtr<GObject> object(adopt, G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  g_object_weak_ref(object.get(), note_release, &released);

  // Shared with the worker: it still waits in post, and wakes up, after this test has gone on.
  struct Mailbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> queued;
    bool ran = false;
  };
  auto box = std::make_shared<Mailbox>();
  auto post = [box](std::function<void()> fn) {
    std::unique_lock lock(box->mutex);
    box->queued = std::move(fn);
    box->changed.notify_all();
    box->changed.wait(lock, [&] { return box->ran; });
  };

  bool answered = false;
  run_on_worker([] { return Reply::of(42); },
                [&answered, held = std::move(object)](const Reply& r) { answered = r.value == 42 && held; }, post);
  {
    std::unique_lock lock(box->mutex);
    ASSERT_TRUE(box->changed.wait_for(lock, 10s, [&] { return bool(box->queued); }));
    auto fn = std::move(box->queued);
    box->queued = nullptr;
    lock.unlock();
    fn();
    fn = nullptr;  // the main loop drops the queued work once it has run
    lock.lock();
    box->ran = true;
    box->changed.notify_all();
  }
  EXPECT_TRUE(answered);

  std::unique_lock lock(released.mutex);
  ASSERT_TRUE(released.changed.wait_for(lock, 10s, [&] { return released.on.has_value(); }));
  EXPECT_EQ(*released.on, std::this_thread::get_id());
}

// Work sent from other threads runs on the thread that owns the main context, in the order each thread
// sent it, and is released there with what it holds. The values the senders wrote are read on the main
// thread without a lock of their own: the hand-off must order them, which the sanitizer build checks.
TEST(RunOnMain, OtherThreadsWorkRunsInOrderOnTheMainThreadAndIsReleasedThere) {
  GMainContext* main_context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main_context));
  const auto main_id = std::this_thread::get_id();
  static std::atomic<int> released_elsewhere{0};
  // Made on a sender, owned by its work alone: it goes where the work is released.
  struct Payload {
    int n;
    std::thread::id main_id;
    ~Payload() {
      if (std::this_thread::get_id() != main_id) ++released_elsewhere;
    }
  };
  constexpr int senders = 4;
  constexpr int each = 50;
  std::vector<std::vector<int>> order(senders);
  int ran = 0;
  bool ran_elsewhere = false;

  std::vector<std::thread> threads;
  for (int t = 0; t < senders; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < each; ++i)
        run_on_main([&, t, p = std::make_shared<Payload>(i, main_id)] {
          ran_elsewhere = ran_elsewhere || std::this_thread::get_id() != main_id;
          order[t].push_back(p->n);
          ++ran;
        });
    });
  // Joined only afterwards: the join would order the senders' writes before the reads by itself.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ran < senders * each && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(main_context, FALSE);
  for (auto& thread : threads) thread.join();
  g_main_context_release(main_context);

  ASSERT_EQ(ran, senders * each);
  EXPECT_FALSE(ran_elsewhere);
  std::vector<int> in_order(each);
  for (int i = 0; i < each; ++i) in_order[i] = i;
  for (const auto& sent : order) EXPECT_EQ(sent, in_order);
  EXPECT_EQ(released_elsewhere.load(), 0);
}

}  // namespace
}  // namespace orlimo
