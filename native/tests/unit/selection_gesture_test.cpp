/*
 * Tests how a change of PRIMARY's owner is judged against a gesture's press and optional release
 * times, and how two X resource IDs are matched to one client by the bits above the mask. A
 * foreign owner or no owner gives clear; otherwise the change's times choose between mark,
 * read_now and none.
 */
#include "lib/rules/selection_gesture.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

// Resource bases as an X server hands them out: mask 0x1FFFFF, clients at 0x200000 apart.
constexpr std::uint32_t kMask = 0x001FFFFF;
constexpr std::uint32_t kTerminal = 0x00A00007;
constexpr std::uint32_t kWm = 0x00400001;
constexpr std::uint32_t kOwn = 0x00800020;
// kWm shares the client bits 0x00400000 with the first foreign ID and kOwn shares 0x00800000 with
// the second, while kTerminal's 0x00A00000 matches neither, so only its changes are judged by
// time.
constexpr ForeignOwners kForeign{kMask, 0x00400123, 0x0080A000};

TEST(SelectionGesture, JudgesOwnerChangesByTimeAndOwner) {
  // A change stamped from the press at 1000 on is marked; after the release at 1200 a stamp from
  // 1200 to 1240 reads at once whatever the other time, and 1241 does not. Comparisons cross the
  // 32-bit wrap, so a press at 0xFFFFFFF0 precedes a change at 5.
  const Gesture pressed{1000, std::nullopt};
  const Gesture released{1000, 1200};
  struct Case {
    const char* name;
    OwnerChange change;
    Gesture gesture;
    OwnerVerdict want;
  } const cases[] = {
      {"a drag that takes PRIMARY while the button is down", {kTerminal, 1100, 1100}, pressed, OwnerVerdict::mark},
      {"a change at the press itself", {kTerminal, 1000, 1000}, pressed, OwnerVerdict::mark},
      {"a keyboard or xclip selection before the click", {kTerminal, 900, 900}, pressed, OwnerVerdict::none},
      {"no press seen yet", {kTerminal, 900, 900}, {}, OwnerVerdict::none},
      {"xterm at the release, stamped with it", {kTerminal, 1205, 1200}, released, OwnerVerdict::read_now},
      {"xterm late under load, still stamped with the release",
       {kTerminal, 1600, 1200},
       released,
       OwnerVerdict::read_now},
      {"an owner using the server's time inside the pause", {kTerminal, 1240, 1240}, released, OwnerVerdict::read_now},
      {"a change after the pause", {kTerminal, 1241, 1241}, released, OwnerVerdict::none},
      {"a later change stamped with an old time", {kTerminal, 5000, 950}, released, OwnerVerdict::none},
      {"the compositor's window manager for a Wayland app", {kWm, 1100, 1100}, pressed, OwnerVerdict::clear},
      {"the window manager again at the release", {kWm + 5, 1201, 1201}, released, OwnerVerdict::clear},
      {"this program's own window", {kOwn, 1100, 1100}, pressed, OwnerVerdict::clear},
      {"PRIMARY left without owner", {0, 1100, 1100}, pressed, OwnerVerdict::clear},
      {"the clock wrapped between press and change",
       {kTerminal, 5, 5},
       {0xFFFFFFF0u, std::nullopt},
       OwnerVerdict::mark},
      {"wrapped between release and change", {kTerminal, 10, 10}, {0xFFFFFF00u, 0xFFFFFFF0u}, OwnerVerdict::read_now},
  };
  for (const Case& c : cases) EXPECT_EQ(judge_owner_change(c.change, c.gesture, kForeign), c.want) << c.name;
}

TEST(SelectionGesture, UnknownForeignOwnersMatchNothing) {
  // With both foreign IDs zero nothing is foreign, as same_client never matches 0; 0x00600001
  // keeps bit 0x00200000 above the mask, so it differs from 0x00400001.
  const ForeignOwners none{kMask, 0, 0};
  EXPECT_EQ(judge_owner_change({kWm, 1100, 1100}, {1000, std::nullopt}, none), OwnerVerdict::mark);
  EXPECT_FALSE(same_client(0, 0, kMask));
  EXPECT_TRUE(same_client(0x00400001, 0x004FFFFF, kMask));
  EXPECT_FALSE(same_client(0x00400001, 0x00600001, kMask));
}

}  // namespace
}  // namespace orlimo
