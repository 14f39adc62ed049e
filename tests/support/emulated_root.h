#pragma once

// A cross build's tests run under qemu-user, whose -L lays the target's
// library folder over "/": the name "/" opens that folder, not the real
// root. A run walks every name from the root by opening "/", so the tests
// of such names (a temporary directory's, a device's) skip there, with
// this reason; every native build runs them. LINEPIK_EMULATED is set by
// the build: 1 in a cross build.

#include <gtest/gtest.h>

namespace linepik::testing {

inline constexpr const char* root_mapped_by_emulator =
    "under qemu-user -L the name / opens the target's library folder, not the real root";

}  // namespace linepik::testing

#define SKIP_WHERE_THE_EMULATOR_MAPS_THE_ROOT() \
  if (LINEPIK_EMULATED) GTEST_SKIP() << ::linepik::testing::root_mapped_by_emulator
