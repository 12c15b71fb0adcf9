/*
 * The two overloads return a gtest AssertionResult and format the values only on the failing path,
 * so a passing check builds no text.
 */
#pragma once
// Approximate equality of points and transforms for EXPECT_TRUE: a failure prints both values.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/transform2d.h"
#include "engine/core/vector3.h"

namespace qrv::testing_support {

inline ::testing::AssertionResult near(Vector3 got, Vector3 want, float eps = 1e-4f) {
    // The limit is on the straight-line distance and is strict: an eps of 0 fails even for equal
    // points, and a NaN coordinate fails too.
    if ((got - want).length() < eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not ("
                                         << want.x << ", " << want.y << ", " << want.z << ") within " << eps;
}

// Both axes and the origin are each held to the same eps, so a large origin may need a wider one
// than the axes do.
inline ::testing::AssertionResult near(const Transform2D& got, const Transform2D& want, float eps = 1e-4f) {
    if (got.x.is_equal_approx(want.x, eps) && got.y.is_equal_approx(want.y, eps) &&
        got.origin.is_equal_approx(want.origin, eps))
        return ::testing::AssertionSuccess();
    auto print = [](const Transform2D& t) {
        std::ostringstream out;
        out << "[x (" << t.x.x << ", " << t.x.y << "), y (" << t.y.x << ", " << t.y.y << "), origin ("
            << t.origin.x << ", " << t.origin.y << ")]";
        return out.str();
    };
    return ::testing::AssertionFailure() << print(got) << " is not " << print(want) << " within " << eps;
}

}  // namespace qrv::testing_support
