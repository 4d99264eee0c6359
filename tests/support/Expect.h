// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>

namespace testutil {

// Compares two vectors axis by axis with non-fatal checks, so one call can report several axes
// beyond tol.
inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol = 1e-5f, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace testutil
