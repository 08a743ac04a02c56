// 2D affine matrix: x' = a*x + b*y + tx, y' = c*x + d*y + ty.
//
// The identity is marked by a == +infinity rather than stored explicitly, so
// that the common untransformed case costs one compare and every operation
// can shortcut it; the other five fields of an identity carry no meaning.
// The layout (six floats, a b tx c d ty) is shared byte for byte with native
// plugins, so it must not change.
#ifndef KEL_CORE_MATRIX_H
#define KEL_CORE_MATRIX_H

#include "Core/Point.h"
#include "Core/Real.h"
#include "Core/Rect.h"

#include <limits>

namespace Kel
{

struct Matrix
{
    Real a;
    Real b;
    Real tx;
    Real c;
    Real d;
    Real ty;

    static constexpr Real kIdentityMarker = std::numeric_limits<Real>::infinity();

    Matrix() : a(kIdentityMarker), b(0), tx(0), c(0), d(1), ty(0) {}
    Matrix(Real a_, Real b_, Real tx_, Real c_, Real d_, Real ty_)
    :   a(a_), b(b_), tx(tx_), c(c_), d(d_), ty(ty_)
    {
    }
    Matrix(const Matrix& other) = default;
    Matrix& operator=(const Matrix& other) = default;

    bool IsIdentity() const { return kIdentityMarker == a; }
    void SetIdentity() { a = kIdentityMarker; }

    // Two identities are equal whatever their unused fields hold.
    bool operator==(const Matrix& other) const;
    bool operator!=(const Matrix& other) const { return !(*this == other); }

    void ApplyToPoint(Point& p) const;
    void ApplyToPoints(Point* points, int count) const;
    void ApplyTranslation(Point& p) const;

    // Replaces rect by the bounds of its four transformed corners. An empty
    // rect is treated as the point (0, 0).
    void ApplyToRect(Rect& rect) const;

    // Translate, Scale and Rotate act after the current transform.
    void Translate(Real dx, Real dy);
    void Scale(Real sx, Real sy);
    void Rotate(Real degrees);

    // this = this x other: other is applied to points first.
    void Concat(const Matrix& other);
    // this = other x this: other is applied after this.
    void Prepend(const Matrix& other);

    // A singular matrix inverts to six zeros (every point maps to the origin).
    void Invert(Matrix& out) const;

    void ToGLMatrix3x3(float out[9]) const;   // column-major
    void ToGLMatrix4x4(float out[16]) const;  // column-major
};

static_assert(sizeof(Matrix) == 6 * sizeof(float), "Matrix layout is shared with plugins");

} // namespace Kel

#endif
