// Fill and stroke of a circle centred on the origin.
#ifndef KEL_DISPLAY_TESSELATOR_CIRCLE_H
#define KEL_DISPLAY_TESSELATOR_CIRCLE_H

#include "Display/Paths/TesselatorShape.h"

namespace Kel
{

class TesselatorCircle : public TesselatorShape
{
public:
    explicit TesselatorCircle(Real radius);

    void GenerateFill(ArrayPoint& vertices) override;
    void GenerateFillTexture(ArrayPoint& texCoords, const Transform& t) override;
    // 16(2^D - 1) + 2 points, D from the radius.
    uint32_t FillVertexCount() const override;

    // A ring from radius - inner width (not below the centre) to radius +
    // outer width.
    void GenerateStroke(ArrayPoint& vertices) override;
    // 8 * 2^D + 2 points, D from the stroke's outer radius (the one the
    // stroke is generated with).
    uint32_t StrokeVertexCount() const override;

    void GetSelfBounds(Rect& rect) override;
    Type GetType() const override;

    Real GetRadius() const { return fRadius; }
    void SetRadius(Real radius) { fRadius = radius; }

private:
    Real fRadius;
};

} // namespace Kel

#endif
