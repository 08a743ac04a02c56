/*
 * Unit tests for Kel::Matrix, a 2D affine transform stored as a, b, tx, c, d, ty, where a point
 * maps to (a*x + b*y + tx, c*x + d*y + ty). A default matrix carries an identity marker (a is
 * infinity), and every operation must recognise it and keep it until a real transform is needed.
 * The tests cover construction, the translate, scale and rotate builders, Concat and Prepend
 * products, inversion, rect and point mapping, and export to column-major GL arrays, all against
 * hand-computed values. ExpectMatrix and CornerBounds are the shared helpers most cases lean on.
 */
#include "Core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Kel::Matrix;
using Kel::Point;
using Kel::Rect;

namespace {

// Compares two matrices field by field in the order a, b, tx, c, d, ty. An identity expected value
// only requires m to be identity too, since the other fields of a marked matrix carry no meaning.
// A zero tolerance uses EXPECT_FLOAT_EQ, which allows a few ULPs; any other tolerance is an
// absolute bound.
void ExpectMatrix(const Matrix& e, const Matrix& m, float tolerance = 0)
{
    if (e.IsIdentity())
    {
        EXPECT_TRUE(m.IsIdentity());
        return;
    }
    // ASSERT stops the helper here so that a marked m is never compared element by element against
    // fields that carry no meaning.
    ASSERT_FALSE(m.IsIdentity());
    const float expected[6] = { e.a, e.b, e.tx, e.c, e.d, e.ty };
    const float actual[6] = { m.a, m.b, m.tx, m.c, m.d, m.ty };
    for (int i = 0; i < 6; ++i)
    {
        if (0 == tolerance)
        {
            EXPECT_FLOAT_EQ(expected[i], actual[i]) << "element " << i;
        }
        else
        {
            EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
        }
    }
}

// Rotation(0) stays the identity marker while Rotation(360) yields an explicit unit matrix, as the
// builder cases below show.
Matrix Rotation(float degrees)
{
    Matrix m;
    m.Rotate(degrees);
    return m;
}

// Bounds of the four transformed corners, from ApplyToPoint alone.
Rect CornerBounds(const Matrix& m, const Rect& r)
{
    // A default Rect is empty, so the first UnionPoint sets the bounds to that corner alone.
    Rect out;
    const Point corners[4] = { Point(r.xMin, r.yMin), Point(r.xMin, r.yMax),
                               Point(r.xMax, r.yMin), Point(r.xMax, r.yMax) };
    for (Point p : corners)
    {
        m.ApplyToPoint(p);
        out.UnionPoint(p);
    }
    return out;
}

TEST(Matrix, DefaultIsTheIdentityMarker)
{
    Matrix m;
    EXPECT_TRUE(m.IsIdentity());
    // The marker is a == infinity, so ApplyToPoint and ApplyTranslation must leave points unmoved
    // rather than multiply by it.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), m.a);
    Point p(3, 4);
    m.ApplyToPoint(p);
    m.ApplyTranslation(p);
    EXPECT_EQ(Point(3, 4), p);

    // Two identities are equal whatever their unused fields hold; an
    // explicit unit matrix is a different value.
    Matrix other(std::numeric_limits<float>::infinity(), 7, 7, 7, 7, 7);
    EXPECT_TRUE(m == other);
    // Matrix(1, 0, 0, 0, 1, 0) transforms like the identity but has no marker, so == tells them
    // apart.
    EXPECT_FALSE(m == Matrix(1, 0, 0, 0, 1, 0));
    EXPECT_TRUE(Matrix(1, 2, 3, 4, 5, 6) == Matrix(1, 2, 3, 4, 5, 6));
    EXPECT_FALSE(Matrix(1, 2, 3, 4, 5, 6) == Matrix(1, 2, 3, 4, 5, 7));
}

TEST(Matrix, TranslateScaleAndRotateKeepTheMarkerUntilNeeded)
{
    // Each case runs op on a fresh default matrix. Zero translation, unit scale and zero rotation
    // keep the marker; 360 degrees does not and gives an explicit unit matrix. Rotate uses a =
    // cos, b = -sin, c = sin, d = cos, so 90 degrees gives (0, -1, 0, 1, 0, 0), and 450 reduces to
    // the same.
    const struct { const char* what; void (*op)(Matrix&); Matrix expected; } cases[] = {
        { "translate 0,0", [](Matrix& m) { m.Translate(0, 0); }, Matrix() },
        { "scale 1,1", [](Matrix& m) { m.Scale(1, 1); }, Matrix() },
        { "rotate 0", [](Matrix& m) { m.Rotate(0); }, Matrix() },
        { "translate 5,0", [](Matrix& m) { m.Translate(5, 0); }, Matrix(1, 0, 5, 0, 1, 0) },
        { "scale 2,1", [](Matrix& m) { m.Scale(2, 1); }, Matrix(2, 0, 0, 0, 1, 0) },
        { "rotate 90", [](Matrix& m) { m.Rotate(90); }, Matrix(0, -1, 0, 1, 0, 0) },
        { "rotate 450", [](Matrix& m) { m.Rotate(450); }, Matrix(0, -1, 0, 1, 0, 0) },
        { "rotate -90", [](Matrix& m) { m.Rotate(-90); }, Matrix(0, 1, 0, -1, 0, 0) },
        { "rotate 180", [](Matrix& m) { m.Rotate(180); }, Matrix(-1, 0, 0, 0, -1, 0) },
        { "rotate 360", [](Matrix& m) { m.Rotate(360); }, Matrix(1, 0, 0, 0, 1, 0) },
        // Scale and rotation act after what is there: the translation turns too.
        { "translate, scale", [](Matrix& m) { m.Translate(3, 4); m.Scale(2, 3); },
          Matrix(2, 0, 6, 0, 3, 12) },
        { "translate, rotate 90", [](Matrix& m) { m.Translate(3, 4); m.Rotate(90); },
          Matrix(0, -1, -4, 1, 0, 3) },
        { "scale, rotate 30", [](Matrix& m) { m.Scale(2, 1); m.Rotate(30); },
          Matrix(2 * 0.8660254f, -0.5f, 0, 2 * 0.5f, 0.8660254f, 0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix m;
        c.op(m);
        // The 1e-6 tolerance absorbs sin and cos rounding. In "translate, rotate 90" the rotation
        // acts on the stored offset, so tx = 0*3 - 1*4 = -4 and ty = 1*3 + 0*4 = 3.
        ExpectMatrix(c.expected, m, 1e-6f);
    }
}

TEST(Matrix, ProductsAgainstHandComputedValues)
{
    const Matrix m(1, 2, 3, 4, 5, 6);
    const Matrix o(7, 8, 9, 10, 11, 12);

    // Concat computes this * other: a = 1*7 + 2*10 = 27 and tx = 1*9 + 2*12 + 3 = 36.
    Matrix concat = m;
    concat.Concat(o);
    ExpectMatrix(Matrix(27, 30, 36, 78, 87, 102), concat);

    // Prepend computes other * this: a = 7*1 + 8*4 = 39 and tx = 7*3 + 8*6 + 9 = 78.
    Matrix prepend = m;
    prepend.Prepend(o);
    ExpectMatrix(Matrix(39, 54, 78, 54, 75, 108), prepend);

    // Concat applies other first; Prepend applies other last.
    Point p(2, -1), q = p;
    // Applying o and then m by hand must land where the single concat matrix puts the same point.
    o.ApplyToPoint(p);
    m.ApplyToPoint(p);
    concat.ApplyToPoint(q);
    EXPECT_EQ(p, q);

    // Argument and target are the same object here, yet the result must still be m*m: a = 1*1 +
    // 2*4 = 9 and tx = 1*3 + 2*6 + 3 = 18.
    Matrix self = m;
    self.Concat(self);
    ExpectMatrix(Matrix(9, 12, 18, 24, 33, 48), self);

    // An identity on either side of Concat or Prepend leaves the other operand's values, and a
    // marked target simply takes the other matrix.
    Matrix id;
    id.Concat(o);
    ExpectMatrix(o, id);
    Matrix kept = m;
    kept.Concat(Matrix());
    kept.Prepend(Matrix());
    ExpectMatrix(m, kept);
    Matrix id2;
    id2.Prepend(m);
    ExpectMatrix(m, id2);
}

TEST(Matrix, Inverses)
{
    // Invert writes all zeros when the determinant a*d - b*c is zero, as in the shear case: 1*4 -
    // 2*2 = 0.
    const Matrix zeros(0, 0, 0, 0, 0, 0);
    const struct { const char* what; Matrix m, inverse; } cases[] = {
        { "scale and translate", Matrix(2, 0, 4, 0, 4, 8), Matrix(0.5f, 0, -2, 0, 0.25f, -2) },
        { "general", Matrix(1, 2, 3, 4, 5, 6), Matrix(-5.f / 3, 2.f / 3, 1, 4.f / 3, -1.f / 3, -2) },
        { "zero a", Matrix(0, 0, 1, 0, 1, 1), zeros },
        { "zero d", Matrix(3, 0, 1, 0, 0, 1), zeros },
        { "singular shear", Matrix(1, 2, 5, 2, 4, 6), zeros },
        { "identity", Matrix(), Matrix() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix inv;
        c.m.Invert(inv);
        ExpectMatrix(c.inverse, inv, 1e-6f);
    }

    // A rotation's inverse is the opposite rotation, within rounding.
    Matrix r30 = Rotation(30), inv;
    r30.Invert(inv);
    ExpectMatrix(Rotation(-30), inv, 1e-6f);

    // M x M^-1 leaves points where they were; out may be the matrix itself.
    Matrix m(1.5f, -0.25f, 7, 0.75f, 2, -3);
    m.Invert(inv);
    Matrix product = m;
    // M * M^-1 must come out as an explicit unit matrix, not the marker.
    product.Concat(inv);
    ExpectMatrix(Matrix(1, 0, 0, 0, 1, 0), product, 1e-6f);
    Matrix inPlace = m;
    // Inverting into the matrix itself must give the same values as inverting into a separate one.
    inPlace.Invert(inPlace);
    ExpectMatrix(inv, inPlace);
}

TEST(Matrix, ApplyToRectMatchesTheCornerBounds)
{
    // A 90-degree rotation maps (x, y) to (-y, x), so corner (2, 1) goes to (-1, 2) and the bounds
    // become (-1, 0, 0, 2).
    Rect r(0, 0, 2, 1);
    Rotation(90).ApplyToRect(r);
    EXPECT_EQ(Rect(-1, 0, 0, 2), r);

    // A shear moves a different diagonal to the extremes in x and in y.
    r = Rect(0, 0, 2, 2);
    // Corner (2, 2) maps to (2 + 0.5*2, 0.5*2 + 2) = (3, 3).
    Matrix(1, 0.5f, 0, 0.5f, 1, 0).ApplyToRect(r);
    EXPECT_EQ(Rect(0, 0, 3, 3), r);

    r = Rect(-1, -2, 3, 4);
    Matrix().ApplyToRect(r);
    EXPECT_EQ(Rect(-1, -2, 3, 4), r);
    // An empty rect stays empty under the identity, but a non-identity matrix yields the
    // degenerate rect at its translation, (1, 1).
    Rect empty;
    Matrix().ApplyToRect(empty);
    EXPECT_FALSE(empty.NotEmpty());
    Matrix(2, 0, 1, 0, 2, 1).ApplyToRect(empty);
    EXPECT_EQ(Rect(1, 1, 1, 1), empty);

    const Rect rects[] = { Rect(0, 0, 2, 1), Rect(-3, -1, 10, 1), Rect(5, 5, 6, 20) };
    // For each angle, a pure rotation and a rotation followed by a non-uniform scale and a
    // translation must give the same bounds as mapping the four corners one by one, within 1e-4.
    for (int degrees = -180; degrees <= 360; degrees += 7)
    {
        for (const Rect& src : rects)
        {
            Matrix turned = Rotation(float(degrees));
            turned.Scale(1, 3); // rotation followed by a non-uniform scale
            turned.Translate(4, -2);
            for (const Matrix& m : { Rotation(float(degrees)), turned })
            {
                Rect mapped = src;
                m.ApplyToRect(mapped);
                const Rect expected = CornerBounds(m, src);
                EXPECT_NEAR(expected.xMin, mapped.xMin, 1e-4f) << degrees;
                EXPECT_NEAR(expected.yMin, mapped.yMin, 1e-4f) << degrees;
                EXPECT_NEAR(expected.xMax, mapped.xMax, 1e-4f) << degrees;
                EXPECT_NEAR(expected.yMax, mapped.yMax, 1e-4f) << degrees;
            }
        }
    }
}

TEST(Matrix, PointsAndGLLayouts)
{
    // ApplyToPoints maps each of the n points: (1, 1) becomes (1 + 2 + 3, 4 + 5 + 6) = (6, 15). A
    // count of zero touches nothing.
    const Matrix m(1, 2, 3, 4, 5, 6);
    Point pts[2] = { Point(1, 1), Point(-1, 2) };
    m.ApplyToPoints(pts, 2);
    EXPECT_EQ(Point(6, 15), pts[0]);
    EXPECT_EQ(Point(6, 12), pts[1]);
    m.ApplyToPoints(pts, 0);
    EXPECT_EQ(Point(6, 15), pts[0]);
    Point t(1, 1);
    // ApplyTranslation adds only tx and ty: (1 + 3, 1 + 6).
    m.ApplyTranslation(t);
    EXPECT_EQ(Point(4, 7), t);

    float g3[9], g4[16];
    m.ToGLMatrix3x3(g3);
    // Column-major 3x3: the first column is (a, c, 0), the second (b, d, 0) and the last (tx, ty,
    // 1).
    const float e3[9] = { 1, 4, 0, 2, 5, 0, 3, 6, 1 };
    for (int i = 0; i < 9; ++i) { EXPECT_EQ(e3[i], g3[i]) << i; }
    m.ToGLMatrix4x4(g4);
    // In the 4x4 form the translation sits in elements 12 and 13, and z passes through unchanged.
    const float e4[16] = { 1, 4, 0, 0, 2, 5, 0, 0, 0, 0, 1, 0, 3, 6, 0, 1 };
    for (int i = 0; i < 16; ++i) { EXPECT_EQ(e4[i], g4[i]) << i; }

    // The marker exports as a true unit matrix, never with infinity in a.
    Matrix().ToGLMatrix3x3(g3);
    const float u3[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    for (int i = 0; i < 9; ++i) { EXPECT_EQ(u3[i], g3[i]) << i; }
    Matrix().ToGLMatrix4x4(g4);
    // The diagonal of a 4x4 array is indices 0, 5, 10 and 15, the ones where i % 5 is zero.
    for (int i = 0; i < 16; ++i) { EXPECT_EQ(0 == i % 5 ? 1.0f : 0.0f, g4[i]) << i; }
}

} // namespace
