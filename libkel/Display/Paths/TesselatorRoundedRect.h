// A rectangle with quarter-circle corners. The corner radius is used clamped
// to 0..min(half width, half height) by both the fill and the stroke, so the
// two always outline the same shape.
#ifndef KEL_DISPLAY_TESSELATOR_ROUNDED_RECT_H
#define KEL_DISPLAY_TESSELATOR_ROUNDED_RECT_H

#include "Display/Paths/TesselatorRectBase.h"

namespace Kel
{

class TesselatorRoundedRect : public TesselatorRectBase
{
public:
    TesselatorRoundedRect(Real width, Real height, Real radius);

    // 4 points when the clamped radius is near zero, else 16 * 2^D - 2.
    void GenerateFill(ArrayPoint& vertices) override;
    void GenerateFillTexture(ArrayPoint& texCoords, const Transform& t) override;
    uint32_t FillVertexCount() const override;

    // 8 * 2^D + 10 points, D from the clamped radius plus the outer width.
    void GenerateStroke(ArrayPoint& vertices) override;
    uint32_t StrokeVertexCount() const override;

    Type GetType() const override;

    Real GetRadius() const { return fRadius; }
    void SetRadius(Real radius) { fRadius = radius; }

private:
    Real ClampedRadius() const;

    Real fRadius;
};

} // namespace Kel

#endif
