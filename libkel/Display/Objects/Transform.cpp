/*
 * Holds an object's position, rotation and scale, and caches the matrix built from them. Each
 * setter calls Invalidate, and GetMatrix rebuilds the matrix only when the valid flag is clear.
 */
#include "Display/Objects/Transform.h"

#include <cmath>

namespace Kel
{

Transform::Transform()
:   fMatrix(),
    fX(0),
    fY(0),
    fRotation(0),
    fXScale(1),
    fYScale(1),
    fFlags(kIsValid)
{
}

void Transform::Reset()
{
    fMatrix.SetIdentity();
    fX = 0;
    fY = 0;
    fRotation = 0;
    fXScale = 1;
    fYScale = 1;
    // Keeps only the V1 compatibility mode. The flag is set valid because the identity matrix
    // already matches the reset values.
    fFlags = kIsValid | (fFlags & kIsV1Compatibility);
}

void Transform::Translate(Real dx, Real dy)
{
    fX += dx;
    fY += dy;
    Invalidate();
}

void Transform::Rotate(Real degrees)
{
    fRotation += degrees;
    Invalidate();
}

void Transform::Scale(Real sx, Real sy, bool isAbsolute)
{
    if (isAbsolute)
    {
        fXScale = sx;
        fYScale = sy;
    }
    else
    {
        fXScale *= sx;
        fYScale *= sy;
    }
    Invalidate();
}

void Transform::SetProperty(int index, Real value)
{
    Real* field = nullptr;
    switch (index)
    {
        case kOriginX:  field = &fX; break;
        case kOriginY:  field = &fY; break;
        case kScaleX:   field = &fXScale; break;
        case kScaleY:   field = &fYScale; break;
        case kRotation: field = &fRotation; break;
        default:        return;
    }
    // A zero scale is refused outright, and the old scale stays.
    if ((kScaleX == index || kScaleY == index) && IsRealZero(value))
    {
        return; // a zero scale would make the matrix singular
    }
    // Changes smaller than kRealEpsilon are dropped without invalidating, so setting x from 10 to
    // 10 keeps the cached matrix.
    if (std::fabs(*field - value) < kRealEpsilon)
    {
        return;
    }
    *field = value;
    Invalidate();
}

Real Transform::GetProperty(int index) const
{
    switch (index)
    {
        case kOriginX:  return fX;
        case kOriginY:  return fY;
        case kScaleX:   return fXScale;
        case kScaleY:   return fYScale;
        case kRotation: return fRotation;
        default:        return 0;
    }
}

void Transform::SetV1Compatibility(bool on)
{
    if (on)
    {
        fFlags |= kIsV1Compatibility;
    }
    else
    {
        fFlags &= ~kIsV1Compatibility;
    }
}

const Matrix& Transform::GetMatrix(const Point* anchorOffset, const Point* frameOffset)
{
    if (!IsValid())
    {
        Build(anchorOffset, frameOffset);
    }
    return fMatrix;
}

// Scale and rotation are applied between the offsets and the final translation. In V1
// compatibility the position is reduced by the anchor offset, so x 100 with an anchor offset of 20
// translates by 80. A frame offset is undone before scaling and added back to the position.
void Transform::Build(const Point* anchorOffset, const Point* frameOffset)
{
    Real px = fX;
    Real py = fY;

    Matrix m;
    if (anchorOffset)
    {
        m.Translate(anchorOffset->x, anchorOffset->y);
    }
    if (frameOffset)
    {
        m.Translate(-frameOffset->x, -frameOffset->y);
    }
    m.Scale(fXScale, fYScale);
    m.Rotate(fRotation);
    if (anchorOffset && IsV1Compatibility())
    {
        px -= anchorOffset->x;
        py -= anchorOffset->y;
    }
    if (frameOffset)
    {
        px += frameOffset->x;
        py += frameOffset->y;
    }
    m.Translate(px, py);

    fMatrix = m;
    // The next GetMatrix returns this matrix until a setter invalidates it.
    fFlags |= kIsValid;
}

} // namespace Kel
