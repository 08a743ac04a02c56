/*
 * Triangulates a polygon contour by ear clipping into a plain triangle list, and caches the
 * triangles, their bounds and the bounds' centre until Invalidate. Fill, fill texture and bounds
 * all call Update first, which triangulates at most once per invalidation and remembers a failure
 * as well as a success. FillVertexCount counts through a separate triangulation that leaves the
 * cache alone. The stroke is the contour as a closed loop, handed to a TesselatorLine.
 */
#include "Display/Paths/TesselatorPolygon.h"

#include "Core/Matrix.h"
#include "Display/Objects/Transform.h"
#include "Display/Paths/TesselatorLine.h"

namespace Kel
{

namespace
{

// Twice the signed area of the triangle abc; positive for the winding the
// clipper walks in.
inline Real Cross(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Inside or on an edge or corner of the triangle abc (positive winding).
inline bool IsInside(const Point& a, const Point& b, const Point& c, const Point& q)
{
    return Cross(b, c, q) >= 0 && Cross(c, a, q) >= 0 && Cross(a, b, q) >= 0;
}

// u, w0 and w are positions in v, the list of remaining corners, not contour indices. Any
// remaining corner inside or on the candidate triangle blocks it, so touching counts as overlap.
bool IsEar(const ArrayPoint& contour, const int32_t* v, int32_t nv, int32_t u, int32_t w0,
           int32_t w)
{
    const Point* P = contour.ReadAccess();
    const Point& A = P[v[u]];
    const Point& B = P[v[w0]];
    const Point& C = P[v[w]];
    if (Cross(A, B, C) < 1e-10f)
    {
        return false; // reflex, straight or too thin
    }
    for (int32_t p = 0; p < nv; ++p)
    {
        if (p == u || p == w0 || p == w)
        {
            continue;
        }
        if (IsInside(A, B, C, P[v[p]]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

TesselatorPolygon::TesselatorPolygon(Kel_Allocator* allocator)
:   TesselatorShape(),
    fContour(allocator),
    fTriangles(allocator),
    fBounds(),
    fCenter(0, 0),
    fIsTriangulated(false),
    fIsBadPolygon(false),
    fIndexMap(nullptr),
    fFillCount(-1)
{
}

void TesselatorPolygon::Invalidate()
{
    fIsTriangulated = false;
    fIsBadPolygon = false;
    fFillCount = -1; // the contour may have changed since it was counted
}

bool TesselatorPolygon::Triangulate(const ArrayPoint& contour, ArrayPoint& triangles,
                                    Rect& bounds, ArrayIndex* indexMap)
{
    const Point* P = contour.ReadAccess();
    const int32_t n = contour.Length();

    // Corners, without repeats of the previous corner: a repeated point would
    // sit on the corner of every ear it borders and block them all.
    Array<int32_t> corners(contour.GetAllocator());
    for (int32_t i = 0; i < n; ++i)
    {
        if (corners.Length() > 0 && P[i] == P[corners[corners.Length() - 1]])
        {
            continue;
        }
        corners.Append(i);
    }
    // A contour closed by repeating its first point loses the repeat: A, A, B, C, A keeps A, B, C.
    // Fewer than three distinct corners cannot be triangulated.
    while (corners.Length() > 1 && P[corners[0]] == P[corners[corners.Length() - 1]])
    {
        corners.Remove(corners.Length() - 1, 1);
    }

    int32_t nv = corners.Length();
    if (nv < 3)
    {
        return false;
    }

    Real area = 0;
    for (int32_t i = 0, prev = nv - 1; i < nv; prev = i++)
    {
        const Point& a = P[corners[prev]];
        const Point& b = P[corners[i]];
        area += a.x * b.y - b.x * a.y;
    }

    // Walk in the winding of positive area.
    if (!(area > 0))
    {
        // Zero area reverses too; a collinear contour then fails every ear test and stops when the
        // budget runs out.
        int32_t* c = corners.WriteAccess();
        for (int32_t i = 0, j = nv - 1; i < j; ++i, --j)
        {
            const int32_t t = c[i];
            c[i] = c[j];
            c[j] = t;
        }
    }

    int32_t* V = corners.WriteAccess();
    // Each pass moves one corner on. 2 * nv tests without an ear, two full rounds, ends the
    // attempt, and Update discards the triangles already appended. Each ear resets the budget.
    int32_t budget = 2 * nv;
    int32_t v = nv - 1;
    while (nv > 2)
    {
        if (budget-- <= 0)
        {
            return false;
        }

        const int32_t u = v < nv ? v : 0;
        v = u + 1 < nv ? u + 1 : 0;
        const int32_t w = v + 1 < nv ? v + 1 : 0;

        if (IsEar(contour, V, nv, u, v, w))
        {
            // The triangle takes contour indices, so the index map refers to the original points.
            // n distinct corners give n - 2 triangles; for example, 4 corners give 6 points.
            const int32_t a = V[u];
            const int32_t b = V[v];
            const int32_t c = V[w];
            triangles.Append(P[a]);
            triangles.Append(P[b]);
            triangles.Append(P[c]);
            bounds.UnionPoint(P[a]);
            bounds.UnionPoint(P[b]);
            bounds.UnionPoint(P[c]);
            if (indexMap)
            {
                indexMap->Append(Geometry::Index(a));
                indexMap->Append(Geometry::Index(b));
                indexMap->Append(Geometry::Index(c));
            }
            // Removing the ear's middle corner leaves v at the corner that followed it, where the
            // next test starts.
            corners.Remove(v, 1);
            V = corners.WriteAccess();
            --nv;
            budget = 2 * nv;
        }
    }
    return true;
}

void TesselatorPolygon::Update()
{
    // A failed contour is not tried again until Invalidate clears the flag.
    if (fIsTriangulated || fIsBadPolygon)
    {
        return;
    }
    fTriangles.Empty();
    fBounds.SetEmpty();
    if (fIndexMap)
    {
        fIndexMap->Empty();
    }

    const bool ok = Triangulate(fContour, fTriangles, fBounds, fIndexMap);
    fIsTriangulated = ok;
    fIsBadPolygon = !ok;
    if (ok)
    {
        fCenter = fBounds.GetCenter();
    }
    else
    {
        // Drops the partial triangles of the failed attempt; fCenter keeps its previous value.
        fTriangles.Empty();
        fBounds.SetEmpty();
    }
}

void TesselatorPolygon::GenerateFill(ArrayPoint& vertices)
{
    Update();
    const Point* p = fTriangles.ReadAccess();
    for (int32_t i = 0, n = fTriangles.Length(); i < n; ++i)
    {
        vertices.Append(p[i]);
    }
}

void TesselatorPolygon::GenerateFillTexture(ArrayPoint& texCoords, const Transform& t)
{
    Update();

    // A contour flat along one axis maps to the texture's middle on that
    // axis instead of dividing by zero.
    Real kx = 0;
    Real ky = 0;
    if (fBounds.NotEmpty())
    {
        // Bounds 200 wide give kx = 0.005, so the whole width spans one texture unit around 0.5.
        const Real w = fBounds.xMax - fBounds.xMin;
        const Real h = fBounds.yMax - fBounds.yMin;
        kx = IsRealZero(w) ? Real(0) : Real(1) / w;
        ky = IsRealZero(h) ? Real(0) : Real(1) / h;
    }

    const int32_t start = texCoords.Length();
    const Point* src = fTriangles.ReadAccess();
    for (int32_t i = 0, n = fTriangles.Length(); i < n; ++i)
    {
        texCoords.Append(src[i]);
    }
    Point* p = texCoords.WriteAccess() + start;
    const int32_t count = texCoords.Length() - start;

    if (t.IsIdentity())
    {
        ScaleTranslatePoints(p, count, kx, ky, 0.5f, 0.5f);
        return;
    }
    Matrix m;
    m.Scale(t.GetXScale() * kx, t.GetYScale() * ky);
    m.Rotate(-t.GetRotation());
    m.Translate(t.GetX() + Real(0.5), t.GetY() + Real(0.5));
    m.ApplyToPoints(p, count);
}

Geometry::Mode TesselatorPolygon::GetFillPrimitive() const
{
    return Geometry::kTriangles;
}

uint32_t TesselatorPolygon::FillVertexCount() const
{
    // The count is cached across calls until Invalidate sets it back to -1; a failing contour
    // counts as 0.
    if (fFillCount < 0)
    {
        ArrayPoint triangles(fContour.GetAllocator());
        Rect bounds;
        fFillCount = Triangulate(fContour, triangles, bounds, nullptr) ? triangles.Length() : 0;
    }
    return uint32_t(fFillCount);
}

void TesselatorPolygon::GenerateStroke(ArrayPoint& vertices)
{
    // The line only borrows fContour for this call. Loop mode keeps the inner width inside
    // whichever way the contour runs.
    TesselatorLine line(fContour, TesselatorLine::kLoopMode);
    line.SetInnerWidth(GetInnerWidth());
    line.SetOuterWidth(GetOuterWidth());
    line.GenerateStroke(vertices);
}

uint32_t TesselatorPolygon::StrokeVertexCount() const
{
    // Counts the raw contour, repeated points included, giving the same 2n + 2 the line reports.
    return 2 * uint32_t(fContour.Length()) + 2;
}

void TesselatorPolygon::GetSelfBounds(Rect& rect)
{
    Update();
    rect = fBounds;
}

Tesselator::Type TesselatorPolygon::GetType() const
{
    return kType_Polygon;
}

} // namespace Kel
