/*
 * Supplies defaults shared by closed shapes: a clamped stroke texture, a strip fill with no
 * indices, no resizing, and a stored texture scale in which zero on an axis means unset.
 */
#include "Display/Paths/TesselatorShape.h"

namespace Kel
{

TesselatorShape::TesselatorShape()
:   Tesselator(),
    fTextureScaleX(0),
    fTextureScaleY(0)
{
}

void TesselatorShape::GenerateStrokeTexture(ArrayPoint& texCoords, int numVertices)
{
    AppendStrokeTextureClamp(texCoords, numVertices);
}

void TesselatorShape::GenerateFillIndices(ArrayIndex&)
{
}

Geometry::Mode TesselatorShape::GetFillPrimitive() const
{
    return Geometry::kTriangleStrip;
}

bool TesselatorShape::SetSize(Real, Real)
{
    return false;
}

void TesselatorShape::SetTextureScale(Real x, Real y)
{
    fTextureScaleX = x;
    fTextureScaleY = y;
}

bool TesselatorShape::HasTextureScale() const
{
    // Both factors start at 0, so a shape has a texture scale only after SetTextureScale gives
    // either one a non-zero value.
    return !IsRealZero(fTextureScaleX) || !IsRealZero(fTextureScaleY);
}

void TesselatorShape::ApplyTextureScale(Point* points, int32_t count) const
{
    if (!HasTextureScale())
    {
        return;
    }
    const Real sx = IsRealZero(fTextureScaleX) ? Real(1) : fTextureScaleX;
    const Real sy = IsRealZero(fTextureScaleY) ? Real(1) : fTextureScaleY;
    ScalePoints(points, count, sx, sy);
}

} // namespace Kel
