/*
 * Turns a triangle mesh into fill and stroke vertices for a shape path. The fill is fMesh passed
 * through as is, with indices from fIndices and the primitive given at construction. Update
 * computes bounds lazily and, when no texture coordinates of matching length are held, makes them
 * by mapping the bounds onto 0..1. The stroke traces the mesh outline. A fan is its vertex loop
 * and a strip is its rim. For triangle lists, edges shared by two triangles are cancelled, the
 * rest are linked into chains, and the chains are joined into one strip. Invalidate must be called
 * after the vertices change, so the bounds and the cached stroke count are recomputed.
 */
#include "Display/Paths/MeshTesselator.h"

#include "Core/Matrix.h"
#include "Display/Objects/Transform.h"
#include "Display/Paths/TesselatorLine.h"

#include <cmath>

namespace Kel
{

namespace
{

// An undirected edge. Its endpoints are copied so edges can be compared without looking up the
// vertex array.
struct Edge
{
    Point a;
    Point b;
};

inline bool Near(const Point& p, const Point& q)
{
    // Each axis is compared separately against kRealEpsilon, so points within the epsilon in both
    // x and y count as one.
    return std::fabs(p.x - q.x) < kRealEpsilon && std::fabs(p.y - q.y) < kRealEpsilon;
}

inline bool SameSegment(const Edge& e, const Edge& f)
{
    // Segments match in either direction, since two neighbouring triangles walk their shared edge
    // in opposite orders.
    return (Near(e.a, f.a) && Near(e.b, f.b)) || (Near(e.a, f.b) && Near(e.b, f.a));
}

// Strokes points as a loop or an open polyline with the given widths.
void StrokePoints(const ArrayPoint& points, TesselatorLine::Mode mode, Real inner, Real outer,
                  ArrayPoint& out)
{
    TesselatorLine line(points, mode);
    line.SetInnerWidth(inner);
    line.SetOuterWidth(outer);
    line.GenerateStroke(out);
}

} // namespace

// fStrokeCount of -1 means the stroke vertex count has not been computed yet.
MeshTesselator::MeshTesselator(Kel_Allocator* allocator, Geometry::Mode mode)
:   TesselatorShape(),
    fMode(mode),
    fMesh(allocator),
    fUV(allocator),
    fIndices(allocator),
    fVertexOffset(0, 0),
    fBounds(),
    fLowestIndex(0),
    fIsBoundsValid(false),
    fStrokeCount(-1)
{
}

void MeshTesselator::Invalidate()
{
    fIsBoundsValid = false;
    fStrokeCount = -1; // the outline may have changed with the vertices
}

// This runs at most once between Invalidate calls. The flag is set before the work, so a later
// call returns at once.
void MeshTesselator::Update()
{
    if (fIsBoundsValid)
    {
        return;
    }
    fIsBoundsValid = true;

    fBounds.SetEmpty();
    const Point* v = fMesh.ReadAccess();
    const int32_t n = fMesh.Length();
    for (int32_t i = 0; i < n; ++i)
    {
        fBounds.UnionPoint(v[i]);
    }

    if (fUV.Length() == n)
    {
        return; // the game's own coordinates
    }

    Real x0 = 0, y0 = 0, w = 0, h = 0;
    if (fBounds.NotEmpty())
    {
        x0 = fBounds.xMin;
        y0 = fBounds.yMin;
        w = fBounds.xMax - fBounds.xMin;
        h = fBounds.yMax - fBounds.yMin;
    }
    // A zero extent gives a scale of 0, which avoids dividing by zero. For example, bounds x from
    // 10 to 30 give w = 20 and kx = 0.05, so a vertex at x = 20 gets u = 0.5. A mesh with all x
    // equal gets u = 0 everywhere.
    const Real kx = IsRealZero(w) ? Real(0) : Real(1) / w;
    const Real ky = IsRealZero(h) ? Real(0) : Real(1) / h;

    fUV.Empty();
    for (int32_t i = 0; i < n; ++i)
    {
        fUV.Append(Point((v[i].x - x0) * kx, (v[i].y - y0) * ky));
    }
}

void MeshTesselator::GenerateFill(ArrayPoint& vertices)
{
    Update();
    const Point* v = fMesh.ReadAccess();
    for (int32_t i = 0, n = fMesh.Length(); i < n; ++i)
    {
        vertices.Append(v[i]);
    }
}

// Only the coordinates appended by this call, from start onward, are transformed. Anything already
// in texCoords is left as it was.
void MeshTesselator::GenerateFillTexture(ArrayPoint& texCoords, const Transform& t)
{
    Update();
    const int32_t start = texCoords.Length();
    const Point* uv = fUV.ReadAccess();
    for (int32_t i = 0, n = fUV.Length(); i < n; ++i)
    {
        texCoords.Append(uv[i]);
    }
    if (t.IsIdentity())
    {
        return;
    }
    Matrix m;
    m.Translate(-0.5f, -0.5f);
    m.Scale(t.GetXScale(), t.GetYScale());
    m.Rotate(-t.GetRotation());
    m.Translate(t.GetX(), t.GetY());
    m.Translate(0.5f, 0.5f);
    m.ApplyToPoints(texCoords.WriteAccess() + start, texCoords.Length() - start);
}

// The indices are copied as stored, with no Update call and no range check.
void MeshTesselator::GenerateFillIndices(ArrayIndex& indices)
{
    const Geometry::Index* index = fIndices.ReadAccess();
    for (int32_t i = 0, n = fIndices.Length(); i < n; ++i)
    {
        indices.Append(index[i]);
    }
}

Geometry::Mode MeshTesselator::GetFillPrimitive() const
{
    return fMode;
}

uint32_t MeshTesselator::FillVertexCount() const
{
    return uint32_t(fMesh.Length());
}

// Fewer than three vertices, or a zero inner or outer width, gives no stroke at all.
void MeshTesselator::GenerateStroke(ArrayPoint& vertices)
{
    if (fMesh.Length() < 3 || IsRealZero(GetInnerWidth()) || IsRealZero(GetOuterWidth()))
    {
        return;
    }
    AppendOutline(vertices);
}

void MeshTesselator::AppendOutline(ArrayPoint& vertices) const
{
    const Real inner = GetInnerWidth();
    const Real outer = GetOuterWidth();
    const int32_t n = fMesh.Length();

    // A fan's vertices already run around its rim, so they are stroked directly as a loop.
    switch (fMode)
    {
        case Geometry::kTriangleFan:
            StrokePoints(fMesh, TesselatorLine::kLoopMode, inner, outer, vertices);
            break;
        case Geometry::kTriangleStrip:
        {
            // The rim of a strip: down one side (odd vertices) and back up
            // the other (even vertices).
            const Point* v = fMesh.ReadAccess();
            ArrayPoint loop(fMesh.GetAllocator());
            loop.Append(v[0]);
            for (int32_t i = 1; i < n; i += 2)
            {
                loop.Append(v[i]);
            }
            for (int32_t i = (n - 1) & ~1; i >= 2; i -= 2)
            {
                loop.Append(v[i]);
            }
            StrokePoints(loop, TesselatorLine::kLoopMode, inner, outer, vertices);
            break;
        }
        case Geometry::kTriangles:
        case Geometry::kIndexedTriangles:
            AppendTriangleOutline(vertices);
            break;
        default:
            break; // line primitives have no outline to stroke
    }
}

void MeshTesselator::AppendTriangleOutline(ArrayPoint& vertices) const
{
    Kel_Allocator* allocator = fMesh.GetAllocator();
    const Point* v = fMesh.ReadAccess();
    const int32_t n = fMesh.Length();

    Array<Edge> edges(allocator);
    auto addTriangle = [&](int32_t a, int32_t b, int32_t c)
    {
        edges.Append(Edge{ v[a], v[b] });
        edges.Append(Edge{ v[b], v[c] });
        edges.Append(Edge{ v[c], v[a] });
    };
    if (Geometry::kTriangles == fMode)
    {
        // Trailing vertices that do not make a full triangle are skipped.
        for (int32_t i = 0; i + 2 < n; i += 3)
        {
            addTriangle(i, i + 1, i + 2);
        }
    }
    else
    {
        const Geometry::Index* index = fIndices.ReadAccess();
        for (int32_t i = 0; i + 2 < fIndices.Length(); i += 3)
        {
            const int32_t a = index[i], b = index[i + 1], c = index[i + 2];
            // Triangles with an index past the vertex count are skipped rather than read out of
            // range.
            if (a < n && b < n && c < n)
            {
                addTriangle(a, b, c);
            }
        }
    }

    // Edges shared by two triangles are inside the mesh; they cancel in pairs.
    const int32_t count = edges.Length();
    Array<uint8_t> alive(allocator);
    alive.PadToSize(count, 1);
    // If the flag array could not be sized, no outline is produced.
    if (alive.Length() != count)
    {
        return;
    }
    Edge* e = edges.WriteAccess();
    uint8_t* live = alive.WriteAccess();
    for (int32_t i = 0; i < count; ++i)
    {
        if (!live[i])
        {
            continue;
        }
        for (int32_t j = i + 1; j < count; ++j)
        {
            if (live[j] && SameSegment(e[i], e[j]))
            {
                // Each edge cancels against at most one other. If three triangles share a segment,
                // one of its copies stays as boundary.
                live[i] = live[j] = 0;
                break;
            }
        }
    }

    // Link the boundary edges into chains.
    const int32_t start = vertices.Length();
    ArrayPoint chain(allocator);
    ArrayPoint stroke(allocator);
    int32_t first = 0;
    // Every edge before first is already used, so both this scan and the inner search can start at
    // first.
    for (;;)
    {
        while (first < count && !live[first])
        {
            ++first;
        }
        if (first == count)
        {
            break;
        }
        chain.Empty();
        chain.Append(e[first].a);
        chain.Append(e[first].b);
        live[first] = 0;

        // The chain grows greedily from its last point with the first unused edge that touches it,
        // in either direction, until no edge connects.
        for (bool found = true; found;)
        {
            found = false;
            const Point last = chain[chain.Length() - 1];
            for (int32_t j = first; j < count; ++j)
            {
                if (!live[j])
                {
                    continue;
                }
                if (Near(e[j].a, last))
                {
                    chain.Append(e[j].b);
                }
                else if (Near(e[j].b, last))
                {
                    chain.Append(e[j].a);
                }
                else
                {
                    continue;
                }
                live[j] = 0;
                found = true;
                break;
            }
        }

        TesselatorLine::Mode mode = TesselatorLine::kLineMode;
        // A closed chain repeats its start point. A single triangle's boundary, for example, is a,
        // b, c, a, so four points is the least that can close. The repeat is dropped and the chain
        // is stroked as a loop.
        if (chain.Length() >= 4 && Near(chain[0], chain[chain.Length() - 1]))
        {
            chain.Remove(chain.Length() - 1, 1);
            mode = TesselatorLine::kLoopMode;
        }

        if (vertices.Length() == start)
        {
            StrokePoints(chain, mode, GetInnerWidth(), GetOuterWidth(), vertices);
            continue;
        }
        stroke.Empty();
        StrokePoints(chain, mode, GetInnerWidth(), GetOuterWidth(), stroke);
        if (stroke.Length() == 0)
        {
            continue;
        }
        // Two degenerate triangles link this strip to the previous one.
        vertices.Append(vertices[vertices.Length() - 1]);
        vertices.Append(stroke[0]);
        for (int32_t i = 0; i < stroke.Length(); ++i)
        {
            vertices.Append(stroke[i]);
        }
    }
}

// The count is cached in fStrokeCount until Invalidate resets it. It is found by actually
// generating a stroke on a copy of the mesh and indices, so this object's own widths are left
// untouched.
uint32_t MeshTesselator::StrokeVertexCount() const
{
    if (fStrokeCount < 0)
    {
        MeshTesselator probe(fMesh.GetAllocator(), fMode);
        for (int32_t i = 0; i < fMesh.Length(); ++i)
        {
            probe.fMesh.Append(fMesh[i]);
        }
        for (int32_t i = 0; i < fIndices.Length(); ++i)
        {
            probe.fIndices.Append(fIndices[i]);
        }
        // Width 1 keeps the zero-width early return in GenerateStroke from reporting 0 for a mesh
        // that does have an outline.
        probe.SetWidth(1);
        ArrayPoint points(fMesh.GetAllocator());
        probe.GenerateStroke(points);
        fStrokeCount = points.Length();
    }
    return uint32_t(fStrokeCount);
}

// Update runs first so the bounds match the current vertices.
void MeshTesselator::GetSelfBounds(Rect& rect)
{
    Update();
    rect = fBounds;
}

Tesselator::Type MeshTesselator::GetType() const
{
    return kType_Mesh;
}

} // namespace Kel
