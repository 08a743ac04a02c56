/*
 * Tesselates a circle of radius fRadius centred on the origin: the fill as a strip round the
 * centre, the stroke as a ring, and the texture coordinates from the unscaled unit circle.
 */
#include "Display/Paths/TesselatorCircle.h"

#include "Core/Matrix.h"
#include "Display/Objects/Transform.h"

namespace Kel
{

TesselatorCircle::TesselatorCircle(Real radius)
:   TesselatorShape(),
    fRadius(radius)
{
}

void TesselatorCircle::GenerateFill(ArrayPoint& vertices)
{
    AppendCircle(vertices, fRadius, false);
}

void TesselatorCircle::GenerateFillTexture(ArrayPoint& texCoords, const Transform& t)
{
    const int32_t start = texCoords.Length();
    AppendCircle(texCoords, fRadius, true);

    Point* p = texCoords.WriteAccess() + start;
    const int32_t count = texCoords.Length() - start;
    ApplyTextureScale(p, count);

    if (t.IsIdentity())
    {
        // Halved and moved by 0.5, the unit circle's point (1, 0) lands on (1, 0.5), so the circle
        // covers the texture's unit square.
        ScaleTranslatePoints(p, count, 0.5f, 0.5f, 0.5f, 0.5f);
        return;
    }
    Matrix m;
    m.Scale(t.GetXScale() * Real(0.5), t.GetYScale() * Real(0.5));
    m.Rotate(-t.GetRotation());
    m.Translate(t.GetX() + Real(0.5), t.GetY() + Real(0.5));
    m.ApplyToPoints(p, count);
}

uint32_t TesselatorCircle::FillVertexCount() const
{
    const uint32_t levels = 1u << SubdivisionDepth(fRadius);
    return 16 * (levels - 1) + 2;
}

void TesselatorCircle::GenerateStroke(ArrayPoint& vertices)
{
    AppendAnnulus(vertices, fRadius, GetInnerWidth(), GetOuterWidth(), false);
}

uint32_t TesselatorCircle::StrokeVertexCount() const
{
    // The outer radius, as AppendAnnulus uses it: radius 10 with outer width 2 gives depth 2 and
    // 34 points.
    const uint32_t levels = 1u << SubdivisionDepth(fRadius + GetOuterWidth());
    return 8 * levels + 2;
}

void TesselatorCircle::GetSelfBounds(Rect& rect)
{
    rect = Rect(-fRadius, -fRadius, fRadius, fRadius);
}

Tesselator::Type TesselatorCircle::GetType() const
{
    return kType_Circle;
}

} // namespace Kel
