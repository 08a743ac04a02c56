#include "Display/Paths/TesselatorRoundedRect.h"

#include "Core/Matrix.h"
#include "Display/Objects/Transform.h"

#include <algorithm>

namespace Kel
{

TesselatorRoundedRect::TesselatorRoundedRect(Real width, Real height, Real radius)
:   TesselatorRectBase(width, height),
    fRadius(radius)
{
}

Real TesselatorRoundedRect::ClampedRadius() const
{
    // NaN radii fall to 0 through the comparisons.
    const Real limit = std::min(fHalfW, fHalfH);
    const Real r = fRadius > 0 ? fRadius : 0;
    return std::max(Real(0), std::min(r, limit));
}

void TesselatorRoundedRect::GenerateFill(ArrayPoint& vertices)
{
    const Real hw = fHalfW;
    const Real hh = fHalfH;
    const Real r = ClampedRadius();
    if (IsRealZero(r))
    {
        Append(vertices, -hw, -hh);
        Append(vertices, -hw, hh);
        Append(vertices, hw, -hh);
        Append(vertices, hw, hh);
        return;
    }

    const int32_t start = vertices.Length();
    AppendCircleQuadrants(vertices, r, false);

    // Move each quarter out to its corner: bottom-right, bottom-left,
    // top-left, top-right (y points down).
    const int32_t e = (vertices.Length() - start) / 4;
    const Real a = hw - r;
    const Real b = hh - r;
    Point* p = vertices.WriteAccess() + start;
    TranslatePoints(p, e, a, b);
    TranslatePoints(p + e, e, -a, b);
    TranslatePoints(p + 2 * e, e, -a, -b);
    TranslatePoints(p + 3 * e, e, a, -b);

    // The right-hand band, then the central rectangle; the other bands come
    // from the strip running from one corner's last pair to the next
    // corner's first.
    Append(vertices, hw, b);
    Append(vertices, a, b);
    Append(vertices, a, b);
    Append(vertices, -a, b);
    Append(vertices, a, -b);
    Append(vertices, -a, -b);
}

void TesselatorRoundedRect::GenerateFillTexture(ArrayPoint& texCoords, const Transform& t)
{
    const int32_t start = texCoords.Length();
    GenerateFill(texCoords);

    Point* p = texCoords.WriteAccess() + start;
    const int32_t count = texCoords.Length() - start;
    ApplyTextureScale(p, count);

    // Zero-sized rectangles map to the texture's corner rather than to NaN.
    const Real kx = IsRealZero(fHalfW) ? Real(0) : Real(1) / (fHalfW + fHalfW);
    const Real ky = IsRealZero(fHalfH) ? Real(0) : Real(1) / (fHalfH + fHalfH);
    if (t.IsIdentity())
    {
        ScaleTranslatePoints(p, count, kx, ky, fHalfW * kx, fHalfH * ky);
        return;
    }
    Matrix m;
    m.Scale(t.GetXScale() * kx, t.GetYScale() * ky);
    m.Rotate(-t.GetRotation());
    m.Translate(t.GetX() + Real(0.5), t.GetY() + Real(0.5));
    m.ApplyToPoints(p, count);
}

uint32_t TesselatorRoundedRect::FillVertexCount() const
{
    const Real r = ClampedRadius();
    if (IsRealZero(r))
    {
        return 4;
    }
    return 16 * (1u << SubdivisionDepth(r)) - 2;
}

void TesselatorRoundedRect::GenerateStroke(ArrayPoint& vertices)
{
    const Real r = ClampedRadius();
    const Real innerWidth = GetInnerWidth();
    const int32_t start = vertices.Length();
    AppendAnnulus(vertices, r, innerWidth, GetOuterWidth(), true);

    // A stroke reaching further inside than the corner radius has a sharp
    // inner corner: the inner points, which the ring left at the corner's
    // centre, move out to it. The inset stops at the shape's middle.
    const Real limit = std::max(Real(0), std::min(fHalfW, fHalfH));
    const Real k = std::max(Real(0), std::min(innerWidth, limit) - r);

    // Each corner's group ends with its quarter point, so the straight sides
    // run between groups; the final pair closes the ring at the start.
    // Corners in order: bottom-right, bottom-left, top-left, top-right.
    static const Real kSign[5][2] = { { 1, 1 }, { -1, 1 }, { -1, -1 }, { 1, -1 }, { 1, 1 } };
    const int32_t c = (vertices.Length() - start - 2) / 4;
    if (vertices.Length() - start != 4 * c + 2 || 0 != (c & 1))
    {
        return; // the ring did not come out whole (the heap refused to grow)
    }
    const Real a = fHalfW - r;
    const Real b = fHalfH - r;
    Point* p = vertices.WriteAccess() + start;
    for (int g = 0; g < 5; ++g)
    {
        const Real sx = kSign[g][0];
        const Real sy = kSign[g][1];
        Point* group = p + g * c;
        const int32_t count = g < 4 ? c : 2;
        for (int32_t j = 0; j < count; j += 2)
        {
            group[j].x += sx * (a - k);
            group[j].y += sy * (b - k);
            group[j + 1].x += sx * a;
            group[j + 1].y += sy * b;
        }
    }
}

uint32_t TesselatorRoundedRect::StrokeVertexCount() const
{
    return 8 * (1u << SubdivisionDepth(ClampedRadius() + GetOuterWidth())) + 10;
}

Tesselator::Type TesselatorRoundedRect::GetType() const
{
    return kType_RoundedRect;
}

} // namespace Kel
