#include "lib/rules/selection_gesture.h"

namespace orlimo {

namespace {

// Signed difference of two server times, so that a wrap of the 32-bit clock between them is harmless.
std::int32_t since(std::uint32_t later, std::uint32_t earlier) { return static_cast<std::int32_t>(later - earlier); }

}  // namespace

bool same_client(std::uint32_t a, std::uint32_t b, std::uint32_t resource_mask) {
  return a != 0 && b != 0 && (a & ~resource_mask) == (b & ~resource_mask);
}

OwnerVerdict judge_owner_change(const OwnerChange& change, const Gesture& gesture, const ForeignOwners& foreign) {
  if (change.owner == 0 || same_client(change.owner, foreign.window_manager, foreign.resource_mask) ||
      same_client(change.owner, foreign.own, foreign.resource_mask))
    return OwnerVerdict::clear;
  if (!gesture.press || since(change.time, *gesture.press) < 0) return OwnerVerdict::none;
  if (!gesture.release) return OwnerVerdict::mark;
  // Either time will do: xterm stamps its change with the release's time however late it gets to it,
  // other owners leave it to the server's clock.
  const std::uint32_t r = *gesture.release;
  const auto within = [r](std::uint32_t t) {
    return since(t, r) >= 0 && since(t, r) <= std::int32_t(kOwnerAtReleaseMs);
  };
  const bool at_release = within(change.selection_time) || within(change.time);
  return at_release ? OwnerVerdict::read_now : OwnerVerdict::none;
}

}  // namespace orlimo
