#include "lib/bridge/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

}  // namespace
}  // namespace orlimo
