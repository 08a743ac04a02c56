// Position, rotation and scale of a display object (and of a mask or a
// paint's texture transform), with the local matrix cached until one of them
// changes.
#ifndef KEL_DISPLAY_OBJECTS_TRANSFORM_H
#define KEL_DISPLAY_OBJECTS_TRANSFORM_H

#include "Core/Matrix.h"
#include "Core/Point.h"
#include "Core/Real.h"

#include <cstdint>

namespace Kel
{

class Transform
{
public:
    // Property indices shared with the display object's geometric properties.
    enum Property
    {
        kOriginX = 0,
        kOriginY,
        kScaleX,
        kScaleY,
        kRotation,

        kNumProperties
    };

    Transform();
    Transform(const Transform& other) = default;
    Transform& operator=(const Transform& other) = default;

    // Back to the identity; the compatibility bit stays.
    void Reset();

    void Invalidate() { fFlags &= ~kIsValid; }
    bool IsValid() const { return 0 != (fFlags & kIsValid); }

    void Translate(Real dx, Real dy);
    void Rotate(Real degrees);
    void Scale(Real sx, Real sy, bool isAbsolute);

    // Near-zero scales are refused, and values within 2^-23 of the stored
    // one are left alone so that the cached matrix survives no-op writes.
    void SetProperty(int index, Real value);
    Real GetProperty(int index) const;

    // Graphics-compatibility-1 scripts position objects by their anchor
    // point, so the anchor offset is taken back out of the position.
    void SetV1Compatibility(bool on);
    bool IsV1Compatibility() const { return 0 != (fFlags & kIsV1Compatibility); }

    bool IsIdentity() const { return IsValid() && fMatrix.IsIdentity(); }

    // The local matrix, rebuilt first when invalid. It maps a point q of the
    // owner's coordinates to R * S * (q + anchorOffset - frameOffset) + p.
    const Matrix& GetMatrix(const Point* anchorOffset, const Point* frameOffset);

    Real GetX() const { return fX; }
    Real GetY() const { return fY; }
    Real GetRotation() const { return fRotation; }
    Real GetXScale() const { return fXScale; }
    Real GetYScale() const { return fYScale; }

private:
    enum Flag : uint32_t
    {
        kIsValid = 0x1,
        kIsV1Compatibility = 0x2,
    };

    void Build(const Point* anchorOffset, const Point* frameOffset);

    Matrix fMatrix;
    Real fX;
    Real fY;
    Real fRotation;
    Real fXScale;
    Real fYScale;
    uintptr_t fFlags;
};

} // namespace Kel

#endif
