#include "platform/linux/selection_watcher.h"
#include "platform/linux/wayland_pointer.h"
#include "platform/linux/wayland_selection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orlimo {
namespace {

// Restores DISPLAY as it was when the test began.
class DisplayEnv {
 public:
  DisplayEnv() {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
  }
  ~DisplayEnv() {
    if (saved_)
      setenv("DISPLAY", saved_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> saved_;
};

// Without an X server the watcher ends at once and the forced read sends nothing; neither waits, blocks
// or touches the program.
TEST(SelectionWatcher, WithoutDisplayEndsAtOnceAndSendsNothing) {
  DisplayEnv restore;
  int calls = 0;
  const SelectionSink sink{
      [&](const SelectionPayload&) { ++calls; },
      [&] { ++calls; },
      [&] {
        ++calls;
        return CardState{};
      },
      [&] {
        ++calls;
        return std::uint32_t{0};
      },
  };
  for (const char* display : {static_cast<const char*>(nullptr), ":4093", "not a display"}) {
    if (display)
      setenv("DISPLAY", display, 1);
    else
      unsetenv("DISPLAY");
    run_selection_watcher(sink);
    forced_selection(sink);
    EXPECT_EQ(calls, 0) << (display ? display : "(unset)");
  }
}

// Restores WAYLAND_DISPLAY as it was when the test began.
class WaylandEnv {
 public:
  WaylandEnv() {
    if (const char* d = std::getenv("WAYLAND_DISPLAY")) saved_ = d;
  }
  ~WaylandEnv() {
    if (saved_)
      setenv("WAYLAND_DISPLAY", saved_->c_str(), 1);
    else
      unsetenv("WAYLAND_DISPLAY");
  }

 private:
  std::optional<std::string> saved_;
};

// Outside a Wayland session, or with a compositor that is not there, the Wayland reader and the pointer
// probe give nothing at once, so the forced read goes on with X.
TEST(WaylandSelection, WithoutCompositorGivesNothing) {
  WaylandEnv restore;
  for (const char* display : {static_cast<const char*>(nullptr), "orlimo-test-no-such-compositor"}) {
    if (display)
      setenv("WAYLAND_DISPLAY", display, 1);
    else
      unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(read_wayland_primary()) << (display ? display : "(unset)");
    EXPECT_FALSE(wayland_data_control_offered());
    EXPECT_FALSE(wayland_pointer_position());
  }
}

}  // namespace
}  // namespace orlimo
