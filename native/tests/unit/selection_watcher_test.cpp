#include "platform/linux/selection_watcher.h"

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

}  // namespace
}  // namespace orlimo
