/*
 * Tesselates a rectangle centred on the origin whose four corners can each be moved by an x and y
 * offset. SetOffset stores the offsets along with a bit mask of which ones are non-zero. Fill,
 * stroke, bounds and texture each take an axis-aligned path when the mask is empty, and otherwise
 * work from the moved corners that GetCorners builds. GenerateFillTexture also recomputes the
 * per-vertex q values that GetQ reads, so those values are current only after that call.
 */
#include "Display/Paths/TesselatorRect.h"

#include "Core/Matrix.h"
#include "Display/Objects/Transform.h"
#include "Display/Paths/TesselatorLine.h"

#include <cmath>

namespace Kel
{

namespace
{

// The z component of the 2D cross product; it is zero when a and b are parallel.
inline Real Cross(const Point& a, const Point& b)
{
    return a.x * b.y - a.y * b.x;
}

inline Point Sub(const Point& a, const Point& b)
{
    return Point(a.x - b.x, a.y - b.y);
}

inline Real Distance(const Point& a, const Point& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

} // namespace

TesselatorRect::TesselatorRect(Real width, Real height)
:   TesselatorRectBase(width, height),
    fQ{ 0, 0, 0, 0 },
    fOffsets{ 0, 0, 0, 0, 0, 0, 0, 0 },
    fOffsetMask(0)
{
}

void TesselatorRect::SetOffset(int index, Real value)
{
    if (index < 0 || index >= kNumOffsets)
    {
        return;
    }
    fOffsets[index] = value;
    // Bit n of the mask stands for offset n, so kY2 (3) is bit 8. A value smaller than
    // kRealEpsilon in size is still stored but clears its bit, so HasOffsets treats it as absent.
    const uint8_t bit = uint8_t(1u << index);
    if (std::fabs(value) >= kRealEpsilon)
    {
        fOffsetMask |= bit;
    }
    else
    {
        fOffsetMask &= uint8_t(~bit);
    }
}

Real TesselatorRect::GetOffset(int index) const
{
    return index >= 0 && index < kNumOffsets ? fOffsets[index] : 0;
}

// P0 top-left, P1 bottom-left, P2 bottom-right, P3 top-right.
void TesselatorRect::GetCorners(Point corners[4]) const
{
    const Real hw = fHalfW;
    const Real hh = fHalfH;
    const Real* o = fOffsets;
    corners[0] = Point(-hw + o[kX1], -hh + o[kY1]);
    corners[1] = Point(-hw + o[kX2], hh + o[kY2]);
    corners[2] = Point(hw + o[kX3], hh + o[kY3]);
    corners[3] = Point(hw + o[kX4], -hh + o[kY4]);
}

void TesselatorRect::GenerateFill(ArrayPoint& vertices)
{
    // Undistorted case: the four plain corners in strip order.
    if (!HasOffsets())
    {
        Append(vertices, -fHalfW, -fHalfH);
        Append(vertices, -fHalfW, fHalfH);
        Append(vertices, fHalfW, -fHalfH);
        Append(vertices, fHalfW, fHalfH);
        return;
    }
    Point p[4];
    GetCorners(p);
    // The moved corners go out in the same strip order as the plain case, giving the triangles
    // P0-P1-P3 and P1-P3-P2.
    vertices.Append(p[0]);
    vertices.Append(p[1]);
    vertices.Append(p[3]);
    vertices.Append(p[2]);
}

void TesselatorRect::UpdateQ(const Point p[4])
{
    // Each vertex's q is how much farther it lies from the diagonals'
    // intersection than the opposite vertex, plus one.
    const Real denominator = Cross(Sub(p[1], p[3]), Sub(p[2], p[0]));
    // A zero denominator means the diagonals are parallel, so there is no intersection to measure
    // from.
    if (!IsRealZero(denominator))
    {
        // s is how far along the diagonal P0-P2 the other diagonal crosses it. Example: P0(-1,-1),
        // P1(-1,1), P2(3,3), P3(1,-1) give denominator -16, numerator -4, s 0.25 and I (0,0). Then
        // d0 is √2 and d2 is 3√2, so q in fill order is 4/3, 2, 2, 4. An undistorted square gives
        // 2 at every corner.
        const Real s = Cross(Sub(p[1], p[0]), Sub(p[3], p[0])) / denominator;
        const Point I(p[0].x + (p[2].x - p[0].x) * s, p[0].y + (p[2].y - p[0].y) * s);
        Real d[4];
        for (int i = 0; i < 4; ++i)
        {
            d[i] = Distance(p[i], I);
        }
        // Any zero distance would be a divisor below.
        if (!IsRealZero(d[0]) && !IsRealZero(d[1]) && !IsRealZero(d[2]) && !IsRealZero(d[3]))
        {
            // fQ follows fill order, so the top-right entry pairs P3 with its opposite P1, and the
            // bottom-right entry pairs P2 with P0.
            fQ[0] = d[0] / d[2] + 1; // top-left
            fQ[1] = d[1] / d[3] + 1; // bottom-left
            fQ[2] = d[3] / d[1] + 1; // top-right
            fQ[3] = d[2] / d[0] + 1; // bottom-right
            return;
        }
    }
    // A quad folded onto a line or a corner has no perspective to correct;
    // plain q keeps the coordinates finite.
    for (Real& q : fQ)
    {
        q = 1;
    }
}

void TesselatorRect::GenerateFillTexture(ArrayPoint& texCoords, const Transform& t)
{
    // One texture corner per fill vertex, in fill order: top-left, bottom-left, top-right,
    // bottom-right.
    Point uv[4] = { Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1) };

    const bool hasScale = HasTextureScale();
    if (!t.IsIdentity() || hasScale)
    {
        Matrix m;
        // The opening and closing half-unit shifts bracket the scales and the rotation so that
        // these act about the texture's centre rather than its corner.
        m.Translate(-0.5f, -0.5f);
        if (hasScale)
        {
            // A zero scale component counts as 1, so only the other axis is scaled.
            const Real sx = IsRealZero(GetTextureScaleX()) ? Real(1) : GetTextureScaleX();
            const Real sy = IsRealZero(GetTextureScaleY()) ? Real(1) : GetTextureScaleY();
            m.Scale(sx, sy);
        }
        if (!t.IsIdentity())
        {
            m.Scale(t.GetXScale(), t.GetYScale());
            m.Rotate(-t.GetRotation());
            m.Translate(t.GetX(), t.GetY());
        }
        m.Translate(0.5f, 0.5f);
        m.ApplyToPoints(uv, 4);
    }

    // The uv values are the same with or without offsets; only the q values depend on the moved
    // corners.
    if (HasOffsets())
    {
        Point p[4];
        GetCorners(p);
        UpdateQ(p);
    }

    for (const Point& p : uv)
    {
        texCoords.Append(p);
    }
}

uint32_t TesselatorRect::FillVertexCount() const
{
    return 4;
}

void TesselatorRect::GenerateStroke(ArrayPoint& vertices)
{
    const Real i = GetInnerWidth();
    const Real o = GetOuterWidth();

    // The moved corners are stroked as a closed loop by TesselatorLine, with this shape's inner
    // and outer widths.
    if (HasOffsets())
    {
        Point corners[4];
        GetCorners(corners);
        ArrayPoint outline(vertices.GetAllocator());
        for (const Point& p : corners)
        {
            outline.Append(p);
        }
        TesselatorLine line(outline, TesselatorLine::kLoopMode);
        line.SetInnerWidth(i);
        line.SetOuterWidth(o);
        line.GenerateStroke(vertices);
        return;
    }

    const Real hw = fHalfW;
    const Real hh = fHalfH;
    const Real* f = fOffsets;
    // Inner then outer point per corner, round the frame and back to the start.
    Append(vertices, -hw + i + f[kX1], -hh + i + f[kY1]);
    Append(vertices, -hw - o + f[kX1], -hh - o + f[kY1]);
    Append(vertices, -hw + i + f[kX2], hh - i + f[kY2]);
    Append(vertices, -hw - o + f[kX2], hh + o + f[kY2]);
    Append(vertices, hw - i + f[kX3], hh - i + f[kY3]);
    Append(vertices, hw + o + f[kX3], hh + o + f[kY3]);
    Append(vertices, hw - i + f[kX4], -hh + i + f[kY4]);
    Append(vertices, hw + o + f[kX4], -hh - o + f[kY4]);
    // Repeating the first pair closes the strip, which makes the 10 points that StrokeVertexCount
    // reports.
    Append(vertices, -hw + i + f[kX1], -hh + i + f[kY1]);
    Append(vertices, -hw - o + f[kX1], -hh - o + f[kY1]);
}

uint32_t TesselatorRect::StrokeVertexCount() const
{
    return 10;
}

void TesselatorRect::GetSelfBounds(Rect& rect)
{
    // The bounds start from the plain rectangle and only grow, so a corner pulled inward leaves
    // them unchanged.
    GetAnchorBounds(rect);
    if (HasOffsets())
    {
        Point corners[4];
        GetCorners(corners);
        for (const Point& p : corners)
        {
            rect.UnionPoint(p);
        }
    }
}

Tesselator::Type TesselatorRect::GetType() const
{
    return kType_Rect;
}

void TesselatorRect::GetAnchorBounds(Rect& rect) const
{
    rect = Rect(-fHalfW, -fHalfH, fHalfW, fHalfH);
}

} // namespace Kel
