/*
 * Implements the 2D affine operations declared in Matrix.h. Every operation first checks the
 * identity marker in a, and either returns at once or builds a full matrix, because an identity's
 * other five fields carry no meaning. Translate, Scale, Rotate and Prepend multiply on the left,
 * so the new transform acts after the current one; Concat multiplies on the right. The results are
 * used to map points and rects, to invert, and to fill the column-major float arrays given to GL.
 */
#include "Core/Matrix.h"

#include <cmath>

namespace Kel
{

static inline Real Min(Real a, Real b) { return a < b ? a : b; }
static inline Real Max(Real a, Real b) { return a > b ? a : b; }

// Identity is tested before the fields because an identity's other fields can hold anything. A
// stored matrix never equals an identity, even when its fields are 1, 0, 0, 0, 1, 0, because its a
// is finite.
bool Matrix::operator==(const Matrix& other) const
{
    if (this == &other)
    {
        return true;
    }
    if (IsIdentity() || other.IsIdentity())
    {
        return IsIdentity() && other.IsIdentity();
    }
    return a == other.a && c == other.c && b == other.b && d == other.d
        && tx == other.tx && ty == other.ty;
}

void Matrix::ApplyToPoint(Point& p) const
{
    if (IsIdentity())
    {
        return;
    }
    const Real x = p.x;
    const Real y = p.y;
    p.x = tx + a * x + b * y;
    p.y = ty + c * x + d * y;
}

void Matrix::ApplyToPoints(Point* points, int count) const
{
    if (IsIdentity())
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        ApplyToPoint(points[i]);
    }
}

void Matrix::ApplyTranslation(Point& p) const
{
    if (IsIdentity())
    {
        return;
    }
    p.x += tx;
    p.y += ty;
}

void Matrix::ApplyToRect(Rect& rect) const
{
    if (IsIdentity())
    {
        return;
    }
    // The empty rect collapses to the origin, so it comes out as the single point (tx, ty).
    if (!rect.NotEmpty())
    {
        rect = Rect(0, 0, 0, 0);
    }

    const Real x0 = rect.xMin;
    const Real y0 = rect.yMin;
    const Real x1 = rect.xMax;
    const Real y1 = rect.yMax;

    // With no rotation or shear, each axis maps on its own. Min and Max reorder the ends when a or
    // d is negative: a = -1 with tx = 0 turns x 0..10 into -10..0.
    if (IsRealZero(b) && IsRealZero(c))
    {
        const Real ax0 = a * x0 + tx;
        const Real ax1 = a * x1 + tx;
        const Real dy0 = d * y0 + ty;
        const Real dy1 = d * y1 + ty;
        rect = Rect(Min(ax0, ax1), Min(dy0, dy1), Max(ax0, ax1), Max(dy0, dy1));
        return;
    }

    // Under rotation or shear any corner can be extreme in x or in y, so
    // the bounds take all four corners, taken in the order (x0, y0),
    // (x0, y1), (x1, y0), (x1, y1).
    const Real ax0 = x0 * a, ax1 = x1 * a, by0 = y0 * b, by1 = y1 * b;
    const Real cx0 = x0 * c, cx1 = x1 * c, dy0 = y0 * d, dy1 = y1 * d;
    const Real X0 = tx + (by0 + ax0), X1 = tx + (by1 + ax0);
    const Real X2 = tx + (by0 + ax1), X3 = tx + (by1 + ax1);
    const Real Y0 = ty + (cx0 + dy0), Y1 = ty + (cx0 + dy1);
    const Real Y2 = ty + (cx1 + dy0), Y3 = ty + (cx1 + dy1);
    rect = Rect(Min(Min(Min(X0, X1), X2), X3), Min(Min(Min(Y0, Y1), Y2), Y3),
                Max(Max(Max(X0, X1), X2), X3), Max(Max(Max(Y0, Y1), Y2), Y3));
}

void Matrix::Translate(Real dx, Real dy)
{
    if (0 == dx && 0 == dy)
    {
        return;
    }
    // An identity's fields are unusable, so it first becomes an explicit unit matrix before tx and
    // ty are added.
    if (IsIdentity())
    {
        *this = Matrix(1, 0, 0, 0, 1, 0);
    }
    tx += dx;
    ty += dy;
}

void Matrix::Scale(Real sx, Real sy)
{
    if (1 == sx && 1 == sy)
    {
        return;
    }
    if (IsIdentity())
    {
        *this = Matrix(sx, 0, 0, 0, sy, 0);
        return;
    }
    // Scaling after the transform multiplies the whole x row (a, b, tx) by sx and the y row by sy;
    // a factor of 1 leaves its row as it is.
    if (1 != sx)
    {
        a *= sx;
        b *= sx;
        tx *= sx;
    }
    if (1 != sy)
    {
        c *= sy;
        d *= sy;
        ty *= sy;
    }
}

void Matrix::Rotate(Real degrees)
{
    if (0 == degrees)
    {
        return;
    }

    const double dd = degrees;
    // The angle is reduced into [0, 360) in double, so negative angles wrap. For example, -90
    // gives -90 - (-1)*360 = 270, and 450 gives 90; both then hit the exact quarter-turn cases.
    const Real r = Real(dd - std::floor(dd / 360.0) * 360.0);

    // Quarter turns get exact values so that rotated content stays on the
    // pixel grid.
    Real cs, sn;
    if (std::fabs(r) < kRealEpsilon)
    {
        cs = 1; sn = 0;
    }
    else if (std::fabs(r - 180) < kRealEpsilon)
    {
        cs = -1; sn = 0;
    }
    else if (std::fabs(r - 90) < kRealEpsilon)
    {
        cs = 0; sn = 1;
    }
    else if (std::fabs(r - 270) < kRealEpsilon)
    {
        cs = 0; sn = -1;
    }
    else
    {
        const Real rad = r * 0.017453292f;
        cs = std::cos(rad);
        sn = std::sin(rad);
    }

    if (IsIdentity())
    {
        *this = Matrix(cs, -sn, 0, sn, cs, 0);
        return;
    }

    // The old fields are copied first because each new row reads both old rows. This is the
    // rotation [cs -sn; sn cs] multiplied on the left.
    const Matrix m = *this;
    a = cs * m.a - sn * m.c;
    b = cs * m.b - sn * m.d;
    tx = cs * m.tx - sn * m.ty;
    c = sn * m.a + cs * m.c;
    d = sn * m.b + cs * m.d;
    ty = sn * m.tx + cs * m.ty;
}

void Matrix::Concat(const Matrix& other)
{
    if (other.IsIdentity())
    {
        return;
    }
    if (IsIdentity())
    {
        *this = other;
        return;
    }
    // This x other: o's translation goes through m's linear part before m.tx is added, so o acts
    // on points first.
    const Matrix m = *this;
    const Matrix o = other; // other may be *this
    a = m.a * o.a + m.b * o.c;
    b = m.a * o.b + m.b * o.d;
    tx = m.a * o.tx + m.b * o.ty + m.tx;
    c = m.c * o.a + m.d * o.c;
    d = m.c * o.b + m.d * o.d;
    ty = m.c * o.tx + m.d * o.ty + m.ty;
}

void Matrix::Prepend(const Matrix& other)
{
    if (other.IsIdentity())
    {
        return;
    }
    if (IsIdentity())
    {
        *this = other;
        return;
    }
    // Other x this is the mirror of Concat: m's translation goes through o's linear part, and o.tx
    // is added last.
    const Matrix m = *this;
    const Matrix o = other;
    a = o.a * m.a + o.b * m.c;
    b = o.a * m.b + o.b * m.d;
    tx = o.a * m.tx + o.b * m.ty + o.tx;
    c = o.c * m.a + o.d * m.c;
    d = o.c * m.b + o.d * m.d;
    ty = o.c * m.tx + o.d * m.ty + o.ty;
}

void Matrix::Invert(Matrix& out) const
{
    if (IsIdentity())
    {
        out = Matrix();
        return;
    }
    // With rotation or shear, the general inverse is used. A determinant whose magnitude is below
    // kRealEpsilon falls through to the zero result.
    if (0 != b || 0 != c)
    {
        const Real det = a * d - b * c;
        if (std::fabs(det) >= kRealEpsilon)
        {
            const Real h = 1 / det;
            out = Matrix(d * h, -(h * b), h * (b * ty - d * tx),
                         -(h * c), a * h, h * (c * tx - a * ty));
            return;
        }
    }
    else if (0 != a && 0 != d)
    {
        // Pure scale and translate invert per axis. For example, a = 2, d = 4, tx = 6, ty = 8
        // gives 1/2, 0, -3, 0, 1/4, -2, since x = (x' - 6) / 2.
        out = Matrix(1 / a, 0, -(tx / a), 0, 1 / d, -(ty / d));
        return;
    }
    out = Matrix(0, 0, 0, 0, 0, 0);
}

void Matrix::ToGLMatrix3x3(float out[9]) const
{
    if (IsIdentity())
    {
        const float unit[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
        for (int i = 0; i < 9; ++i) { out[i] = unit[i]; }
        return;
    }
    const float m[9] = { a, c, 0, b, d, 0, tx, ty, 1 };
    for (int i = 0; i < 9; ++i) { out[i] = m[i]; }
}

void Matrix::ToGLMatrix4x4(float out[16]) const
{
    if (IsIdentity())
    {
        // Indexes 0, 5, 10 and 15 (i % 5 == 0) are the diagonal of a 4x4.
        for (int i = 0; i < 16; ++i) { out[i] = (0 == i % 5) ? 1.0f : 0.0f; }
        return;
    }
    const float m[16] = { a, c, 0, 0, b, d, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1 };
    for (int i = 0; i < 16; ++i) { out[i] = m[i]; }
}

} // namespace Kel
