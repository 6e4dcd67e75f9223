/*
 * Checks forced_gdk_backend. It answers x11 only when the first argument is non-null, even if
 * empty, and the second is null; a set backend, even an empty one, or a null first argument gives
 * nullopt.
 */
#include "lib/app/app.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

TEST(EnvironmentStep, WaylandWithoutABackendGetsX11) {
  EXPECT_EQ(forced_gdk_backend("wayland-0", nullptr), "x11");
  EXPECT_EQ(forced_gdk_backend("", nullptr), "x11");  // set, to any value
  EXPECT_EQ(forced_gdk_backend("wayland-0", "wayland"), std::nullopt);
  EXPECT_EQ(forced_gdk_backend("wayland-0", ""), std::nullopt);
  EXPECT_EQ(forced_gdk_backend(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(forced_gdk_backend(nullptr, "broadway"), std::nullopt);
}

}  // namespace
}  // namespace orlimo
