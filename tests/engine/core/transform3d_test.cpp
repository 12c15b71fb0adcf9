/*
 * Checks the 3D rotation and transform types against one another: quaternions against bases, Euler
 * angles against products of axis rotations, and inverses against round trips. Where several
 * results describe the same rotation, a test compares the rotation rebuilt from the result and not
 * its numbers. Degenerate input, such as a zero axis or a singular basis, is expected to give the
 * identity or leave the transform unchanged. Random cases draw from a generator created inside the
 * test with a literal seed.
 */
#include "engine/core/transform3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/basis.h"
#include "engine/core/quaternion.h"
#include "engine/core/random_number_generator.h"

using namespace qrv;

namespace {

constexpr float PI = 3.14159265358979f;

// The tolerance is absolute and applies per component, so larger vectors need a larger eps to
// absorb float rounding.
void expect_near(Vector3 a, Vector3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

Basis random_rotation(RandomNumberGenerator& rng) {
    // The braces evaluate the draws left to right, so x, y and z take the same numbers from rng
    // with any compiler. The axis is not unit length, so the Basis constructor has to cope with
    // that.
    Vector3 axis{rng.randf_range(-1, 1), rng.randf_range(-1, 1), rng.randf_range(-1, 1)};
    return Basis(axis, rng.randf_range(-PI, PI));
}

}  // namespace

TEST(Quaternion, RotatesLikeTheMatchingBasis) {
    // A quarter turn about y takes +x to −z (right-handed, y up).
    Quaternion q({0, 1, 0}, PI / 2);
    expect_near(q.xform({1, 0, 0}), {0, 0, -1});
    expect_near(Basis(q).xform({1, 0, 0}), {0, 0, -1});

    RandomNumberGenerator rng(3);
    for (int i = 0; i < 50; ++i) {
        Basis a = random_rotation(rng), b = random_rotation(rng);
        Quaternion qa(a), qb(b);
        Vector3 v{rng.randf_range(-5, 5), rng.randf_range(-5, 5), rng.randf_range(-5, 5)};
        expect_near(qa.xform(v), a.xform(v), 1e-4f);
        // Multiplying quaternions must compose in the same order as multiplying bases: b turns v
        // first, then a.
        expect_near((qa * qb).xform(v), (a * b).xform(v), 1e-4f);
        expect_near(qa.inverse().xform(qa.xform(v)), v, 1e-4f);
        EXPECT_TRUE(Basis(qa).is_equal_approx(a, 1e-5f));
    }
    // The rotation part of a scaled basis.
    Basis scaled = Basis({0, 0, 1}, 0.7f).scaled_local({2, 3, 0.5f});
    EXPECT_TRUE(Quaternion(scaled).is_equal_approx(Quaternion({0, 0, 1}, 0.7f)));
    // A zero axis has no direction to turn about, so the angle is ignored and the result is the
    // identity.
    EXPECT_EQ(Quaternion({0, 0, 0}, 1.0f), Quaternion());
}

TEST(Quaternion, SlerpTakesTheShortArcAtConstantSpeed) {
    Quaternion a, b({0, 0, 1}, PI / 2);
    Quaternion half = a.slerp(b, 0.5f);
    EXPECT_NEAR(half.get_angle(), PI / 4, 1e-5f);
    expect_near(half.get_axis(), {0, 0, 1});
    // A quarter of the way along a quarter turn is π/2 · 0.25 = π/8, which shows that the angle
    // grows evenly with the weight.
    EXPECT_NEAR(a.slerp(b, 0.25f).angle_to(a), PI / 8, 1e-4f);
    // −b is the same rotation: the blend must not go the long way round.
    EXPECT_NEAR(a.slerp(-b, 0.5f).angle_to(half), 0.0f, 2e-3f);
    EXPECT_TRUE(a.slerp(b, 0.0f).is_equal_approx(a));
    // q and −q are the same rotation, so the end of the blend may come back with either sign.
    EXPECT_TRUE(a.slerp(b, 1.0f).is_equal_approx(b) || a.slerp(b, 1.0f).is_equal_approx(-b));
    // Nearly equal rotations still give a unit quaternion.
    Quaternion c({1, 0, 0}, 1e-4f);
    // c is only 1e-4 rad from a. The cosine between them rounds to 1 in a float, and the sine that
    // the textbook formula divides by is about 5e-5.
    EXPECT_TRUE(a.slerp(c, 0.5f).is_normalized());
}

TEST(Basis, EulerAnglesRoundTripInEveryOrder) {
    struct Case {
        EulerOrder order;
        const char* name;
    } cases[] = {{EulerOrder::XYZ, "XYZ"}, {EulerOrder::XZY, "XZY"}, {EulerOrder::YXZ, "YXZ"},
                 {EulerOrder::YZX, "YZX"}, {EulerOrder::ZXY, "ZXY"}, {EulerOrder::ZYX, "ZYX"}};
    RandomNumberGenerator rng(8);
    for (const Case& c : cases)
        for (int i = 0; i < 40; ++i) {
            // The range stays inside ±π but passes ±π/2, so the middle angle often has a second,
            // equivalent triple and get_euler may return that one.
            Vector3 e{rng.randf_range(-3.0f, 3.0f), rng.randf_range(-3.0f, 3.0f),
                      rng.randf_range(-3.0f, 3.0f)};
            Basis b = Basis::from_euler(e, c.order);
            Vector3 back = b.get_euler(c.order);
            // Angles are not unique; the rotation they make is.
            EXPECT_TRUE(Basis::from_euler(back, c.order).is_equal_approx(b, 1e-4f)) << c.name;
        }
    // The default order is Ry · Rx · Rz.
    Vector3 e{0.3f, -1.1f, 0.6f};
    // The rightmost factor acts on a vector first: roll about z, then pitch about x, then yaw
    // about y.
    Basis want = Basis({0, 1, 0}, e.y) * Basis({1, 0, 0}, e.x) * Basis({0, 0, 1}, e.z);
    EXPECT_TRUE(Basis::from_euler(e).is_equal_approx(want));
    // Here the angles themselves must come back, because a pitch of 0.3 lies inside ±π/2 and the
    // other two lie inside ±π.
    expect_near(Basis::from_euler(e).get_euler(), e);
    // Gimbal lock: pitch of a quarter turn still gives a rotation that rebuilds the basis.
    Basis locked = Basis::from_euler({PI / 2, 0.4f, 0.2f});
    // With x at π/2 the y and z turns share one axis, and only their difference, 0.4 − 0.2 = 0.2,
    // is left in the basis. The separate angles cannot be recovered, so the rebuilt rotation is
    // compared.
    EXPECT_TRUE(Basis::from_euler(locked.get_euler()).is_equal_approx(locked, 1e-4f));
    EXPECT_TRUE(Quaternion::from_euler(e).is_equal_approx(Quaternion(want)));
}

TEST(Basis, InverseOrthonormalisationAndScale) {
    Basis m({2, 0.5f, 0}, {0.3f, 1, -0.2f}, {0, 0.1f, 3});
    EXPECT_TRUE((m * m.inverse()).is_equal_approx(Basis(), 1e-5f));
    // The second vector is twice the first, so the determinant is 0 and the inverse falls back to
    // the identity.
    EXPECT_EQ(Basis({1, 2, 3}, {2, 4, 6}, {0, 0, 1}).inverse(), Basis());  // singular

    Basis o = m.orthonormalized();
    EXPECT_TRUE(o.is_orthonormal());
    // The first column keeps its direction and only its length changes; the other columns are
    // fitted to it.
    expect_near(o.get_column(0), m.get_column(0).normalized());
    EXPECT_GT(o.determinant(), 0.0f);

    Basis mirrored = Basis({0, 1, 0}, 0.5f).scaled_local({-2, 3, 4});
    // One negative factor makes the determinant negative, but the matrix no longer tells which
    // axis was flipped. The sign is therefore reported on all three: {-2, 3, 4} reads back as {-2,
    // -3, -4}.
    expect_near(mirrored.get_scale(), {-2, -3, -4});
    expect_near(Basis::from_scale({1, 2, 3}).get_scale(), {1, 2, 3});
    // The transpose undoes a rotation.
    Basis r({1, 1, 0}, 1.2f);
    expect_near(r.xform_inv(r.xform({1, 2, 3})), {1, 2, 3}, 1e-5f);
}

TEST(Basis, LookingAtPointsMinusZAtTheTarget) {
    Basis b = Basis::looking_at({3, 0, 0});
    expect_near(-b.get_column(2), {1, 0, 0});
    expect_near(b.get_column(1), {0, 1, 0});
    EXPECT_TRUE(b.is_orthonormal());
    // The last argument makes +z face the target instead of −z.
    expect_near(Basis::looking_at({3, 0, 0}, {0, 1, 0}, true).get_column(2), {1, 0, 0});
    Basis tilted = Basis::looking_at({1, 2, -1});
    expect_near(-tilted.get_column(2), Vector3{1, 2, -1}.normalized());
    // Up cannot stay exactly vertical when looking along a slope, but it must still lean upwards.
    EXPECT_GT(tilted.get_column(1).y, 0.0f);
    EXPECT_EQ(Basis::looking_at({0, 0, 0}), Basis());
    EXPECT_EQ(Basis::looking_at({0, 5, 0}), Basis());  // straight along up
}

TEST(Transform3D, ComposesInvertsAndInterpolates) {
    Transform3D t(Basis({0, 1, 0}, 0.8f), {1, 2, 3});
    Vector3 v{4, -1, 2};
    // t has no scale, which is what xform_inv and inverse need; the scaled transform below goes
    // through affine_inverse.
    expect_near(t.xform_inv(t.xform(v)), v);
    expect_near(t.inverse().xform(t.xform(v)), v);
    expect_near((t * t.inverse()).xform(v), v);

    Transform3D s(Basis({1, 0, 0}, 0.3f).scaled_local({2, 1, 0.5f}), {-1, 0, 5});
    expect_near(s.affine_inverse().xform(s.xform(v)), v, 1e-5f);
    // A zero x scale cannot be undone. The whole result is the identity, so the origin {1, 1, 1}
    // is dropped as well.
    EXPECT_EQ(Transform3D(Basis::from_scale({0, 1, 1}), {1, 1, 1}).affine_inverse(), Transform3D());

    // Global operations act in the parent's frame, local ones in the transform's own.
    Transform3D base(Basis({0, 1, 0}, PI / 2), {10, 0, 0});
    expect_near(base.translated({1, 0, 0}).origin, {11, 0, 0});
    // The basis turns local +x into −z, so a local step of 1 lands at {10, 0, -1}.
    expect_near(base.translated_local({1, 0, 0}).origin, {10, 0, -1});
    // Rotating in the parent's frame swings the origin around the parent's zero point, while the
    // local form below turns the transform in place.
    expect_near(base.rotated({0, 1, 0}, PI / 2).origin, {0, 0, -10});
    expect_near(base.rotated_local({0, 1, 0}, PI / 2).origin, {10, 0, 0});
    expect_near(base.scaled({2, 2, 2}).origin, {20, 0, 0});

    Transform3D a, b(Basis({0, 0, 1}, PI / 2).scaled_local({3, 3, 3}), {4, 0, 0});
    Transform3D mid = a.interpolate_with(b, 0.5f);
    // The parts are blended separately: the origin halfway between 0 and 4, the scale (1 + 3) / 2
    // = 2, the rotation half of a quarter turn.
    expect_near(mid.origin, {2, 0, 0});
    expect_near(mid.basis.get_scale(), {2, 2, 2});
    expect_near(mid.basis.orthonormalized().xform({1, 0, 0}), {std::sqrt(0.5f), std::sqrt(0.5f), 0});

    Transform3D eye({}, {0, 0, 5});
    // The target is a point in the parent's space, not a direction. From z = 5 to z = −10 is
    // straight along −z, so the basis stays the identity.
    Transform3D looking = eye.looking_at({0, 0, -10});
    expect_near(looking.origin, {0, 0, 5});
    EXPECT_TRUE(looking.basis.is_equal_approx(Basis()));
    expect_near(-eye.looking_at({5, 0, 5}).basis.get_column(2), {1, 0, 0});
    EXPECT_EQ(eye.looking_at({0, 0, 5}), eye);  // at its own origin: unchanged
    Transform3D orth = Transform3D(Basis({1, 0.2f, 0}, {0, 2, 0}, {0, 0, 1}), {1, 1, 1}).orthonormalized();
    EXPECT_TRUE(orth.basis.is_orthonormal());
}
