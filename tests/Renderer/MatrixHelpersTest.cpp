/*
 * Checks the column-major matrix helpers against hand-computed results: 3x3 builders and products,
 * 4x4 products and vector transforms, the clip-to-window mapping, and the view, orthographic and
 * perspective camera matrices. A last test checks that precise-time conversions truncate to whole
 * units and that the clock never reads backwards. Element-by-element checks go through ExpectNear;
 * whole-number results use exact float checks.
 */
#include "Renderer/MatrixHelpers.h"
#include "Renderer/PreciseTime.h"

#include "Core/AbsoluteTime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kel;

namespace {

// Compares n elements with an absolute tolerance of 1e-5 and tags each failure with the label and
// index, so one bad matrix entry can be spotted.
void ExpectNear(const float* expected, const float* actual, int n, const char* what)
{
    for (int i = 0; i < n; i++)
    {
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " element " << i;
    }
}

const float kIdentity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(MatrixHelpers, ThreeByThreeBuildersAndProducts)
{
    float out[9];
    Translation3x3(3, 4, out);
    // Column-major, so the translation sits in the third column, elements 6 and 7.
    const float t[9] = {1, 0, 0, 0, 1, 0, 3, 4, 1};
    ExpectNear(t, out, 9, "translation");

    Scale3x3(2, 5, out);
    const float s[9] = {2, 0, 0, 0, 5, 0, 0, 0, 1};
    ExpectNear(s, out, 9, "scale");

    Rotation3x3(90, out);
    // The angle is in degrees: first column is (cos 90, sin 90) = (0, 1), second is (-sin 90, cos
    // 90) = (-1, 0).
    const float r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    ExpectNear(r, out, 9, "rotation");

    // Translation after scale: the point (1, 1) goes to (2, 5) then (5, 9).
    float ts[9];
    // The order matters: applying translation first would send (1, 1) to (4, 5) and then (8, 25),
    // not (5, 9).
    Multiply3x3(t, s, ts);
    // A w of 1 lets the translation column contribute.
    const float v[3] = {1, 1, 1};
    float p[3];
    MultiplyVec3Mat3(v, ts, p);
    const float expected[3] = {5, 9, 1};
    ExpectNear(expected, p, 3, "scale then translate");
}

TEST(MatrixHelpers, FourByFourProductsAndClipToWindow)
{
    const float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    float out[16];
    // Identity on either side must leave a unchanged, which checks both argument orders.
    Multiply4x4(a, kIdentity4, out);
    ExpectNear(a, out, 16, "a * identity");
    Multiply4x4(kIdentity4, a, out);
    ExpectNear(a, out, 16, "identity * a");

    // Column-major: element [c * 4 + r]. (a * a) row 0, column 0 by hand:
    // row 0 of a is (1, 5, 9, 13), column 0 is (1, 2, 3, 4) -> 1 + 10 + 27 + 52.
    Multiply4x4(a, a, out);
    EXPECT_FLOAT_EQ(90.f, out[0]);
    // row 1 (2, 6, 10, 14) . column 3 (13, 14, 15, 16) = 26 + 84 + 150 + 224
    EXPECT_FLOAT_EQ(484.f, out[3 * 4 + 1]);

    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const float v[4] = {1, 2, 3, 1};
    float moved[4];
    // (1, 2, 3) plus the fourth-column offsets (10, 20, 30) gives (11, 22, 33), and w stays 1.
    MultiplyVec4Mat4(v, translate, moved);
    const float expected[4] = {11, 22, 33, 1};
    ExpectNear(expected, moved, 4, "translated point");

    float window[2];
    const float centre[4] = {0, 0, 0, 1};
    // The clip-space centre lands mid-window: 320 / 2 and 480 / 2.
    ClipToWindow(centre, 320, 480, window);
    EXPECT_FLOAT_EQ(160.f, window[0]);
    EXPECT_FLOAT_EQ(240.f, window[1]);
    const float corner[4] = {-2, 2, 0, 2}; // w divides first
    // (-2, 2) / 2 = (-1, 1). x maps to (-1 + 1) / 2 * 320 = 0 and y to (1 + 1) / 2 * 480 = 480, so
    // y is not flipped here.
    ClipToWindow(corner, 320, 480, window);
    EXPECT_FLOAT_EQ(0.f, window[0]);
    EXPECT_FLOAT_EQ(480.f, window[1]);
}

TEST(MatrixHelpers, CameraMatricesMatchHandComputedOnes)
{
    float view[16];
    // An eye at (0, 0, 5) looking at the origin with y up needs no rotation, only a shift of -5
    // along z.
    CreateViewMatrix(0, 0, 5, 0, 0, 0, 0, 1, 0, view);
    const float expectedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    ExpectNear(expectedView, view, 16, "view");

    // Looking down -x from (3, 0, 0): s = f x up = (-1,0,0) x (0,1,0) = (0,0,-1).
    CreateViewMatrix(3, 0, 0, 0, 0, 0, 0, 1, 0, view);
    // The rows are s, up and -f. The translation is minus each row dotted with the eye (3, 0, 0).
    // Only -f = (1, 0, 0) gives 3, hence -3 in element 14.
    const float sideways[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -3, 1};
    ExpectNear(sideways, view, 16, "view along -x");

    float ortho[16];
    // Bottom 480 and top 0 flip y. Element 13 is -(top + bottom) / (top - bottom) = -480 / -480 =
    // 1, and element 10 is -2 / (far - near) = -1.
    CreateOrthoMatrix(0, 320, 480, 0, -1, 1, ortho);
    const float expectedOrtho[16] = {2.f / 320, 0, 0,  0, 0,  -2.f / 480, 0, 0,
                                     0,         0, -1, 0, -1, 1,          0, 1};
    ExpectNear(expectedOrtho, ortho, 16, "ortho");
    float clip[4];
    const float origin[4] = {0, 0, 0, 1};
    // The window's top-left corner maps to clip (-1, 1).
    MultiplyVec4Mat4(origin, ortho, clip);
    EXPECT_FLOAT_EQ(-1.f, clip[0]);
    EXPECT_FLOAT_EQ(1.f, clip[1]);
    const float farCorner[4] = {320, 480, 0, 1};
    MultiplyVec4Mat4(farCorner, ortho, clip);
    EXPECT_FLOAT_EQ(1.f, clip[0]);
    EXPECT_FLOAT_EQ(-1.f, clip[1]);

    // 90 degree field of view, aspect 2, planes 1 and 3: tan(45) = 1.
    float perspective[16];
    // Here the angle is in radians. f / aspect = 0.5, (far + near) / (near - far) = -2 and 2 * far
    // * near / (near - far) = -3.
    CreatePerspectiveMatrix((float)(M_PI / 2), 2, 1, 3, perspective);
    const float expectedPerspective[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    ExpectNear(expectedPerspective, perspective, 16, "perspective");
}

TEST(PreciseTime, ConversionsTruncateToWholeUnits)
{
    uint32_t numerator = 1, denominator = 1;
    Kel_GetAbsoluteTimebase(&numerator, &denominator);
    // 1.9 ms and 2.5 us in ticks.
    uint64_t ms = (uint64_t)(1900000.0 * denominator / numerator);
    uint64_t us = (uint64_t)(2500.0 * denominator / numerator);
    // 1.9 ms and 2.5 us truncate to 1 and 2 rather than rounding.
    EXPECT_EQ(1.0f, Kel_PreciseAbsoluteToMilliseconds(ms));
    EXPECT_EQ(2.0f, Kel_PreciseAbsoluteToMicroseconds(us));

    uint64_t a = Kel_GetPreciseAbsoluteTime();
    uint64_t b = Kel_GetPreciseAbsoluteTime();
    // Two back-to-back reads must not decrease.
    EXPECT_LE(a, b);
}

} // namespace
