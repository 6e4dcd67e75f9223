// Whether a change of PRIMARY's owner is a selection the user just made with the pointer in an X
// application, judged from server timestamps and from which client took the selection. Pure: no X
// include, so the rule is table-tested.
#pragma once

#include <cstdint>
#include <optional>

namespace orlimo {

// How long after the release of button 1 an owner change still belongs to that release, in server
// milliseconds: the watcher's pause before reading. xterm takes PRIMARY only once it has seen the
// release, stamping the change with the release's own time.
inline constexpr std::uint32_t kOwnerAtReleaseMs = 40;

// One XFixes owner change of PRIMARY: the new owner window (0: none), the server time of the change, and
// the time the owner gave with it (the server's time when it gave none).
struct OwnerChange {
  std::uint32_t owner = 0;
  std::uint32_t time = 0;
  std::uint32_t selection_time = 0;
};

// The pointer gesture under way: the server times of the last press of button 1 and of the release that
// ended it (none while the button is down).
struct Gesture {
  std::optional<std::uint32_t> press;
  std::optional<std::uint32_t> release;
};

// Owners that are not an X application's own selection. A window is compared by its client's resource
// base (the id with the server's resource-id mask cleared), so any window of the same client matches.
struct ForeignOwners {
  std::uint32_t resource_mask = 0;
  std::uint32_t window_manager = 0;  // a window of the client owning WM_S0, or 0
  std::uint32_t own = 0;             // a window of this program's own toolkit connection, or 0
};

enum class OwnerVerdict {
  clear,    // PRIMARY now holds what no X pointer gesture made: whatever was seen before no longer counts
  none,     // leaves the gesture as it is: a change before the press, or long after the release
  mark,     // made during the press: the release will read it
  read_now  // made by the release that has just been seen: read now
};

/// Whether `a` and `b` are windows of one X client (neither 0).
bool same_client(std::uint32_t a, std::uint32_t b, std::uint32_t resource_mask);

/// The verdict on one owner change. A change counts only after the press that the coming (or just seen)
/// release ends; a change by the compositor's X window manager (which takes PRIMARY on behalf of Wayland
/// applications, and again whenever the focus enters an X window) or by this program's own windows (the
/// welcome page has its own floater) never counts, and cancels what the gesture had seen. Server times
/// wrap after 49.7 days; they are compared by their signed difference.
OwnerVerdict judge_owner_change(const OwnerChange& change, const Gesture& gesture, const ForeignOwners& foreign);

}  // namespace orlimo
