// Base of the tesselators: objects that turn one shape's parameters into flat
// point lists (fill and stroke vertices, their texture coordinates) in the
// owner's local coordinates, centred on its origin.
//
// Tesselators only append to arrays the caller owns and empties, so a path
// that regenerates the same shape every frame reuses the arrays' capacity
// and allocates nothing. Arcs come from recursive halving over a table of
// chord-to-radius factors instead of trigonometric calls.
//
// Stroke widths are kept as floats: a stroke is inner width inside the
// outline plus outer width outside it, with no limit on either.
#ifndef KEL_DISPLAY_PATHS_TESSELATOR_H
#define KEL_DISPLAY_PATHS_TESSELATOR_H

#include "Core/Array.h"
#include "Core/ObjectPool.h"
#include "Core/Point.h"
#include "Core/Real.h"
#include "Core/Rect.h"
#include "Renderer/Geometry.h"

#include <cstdint>

namespace Kel
{

typedef Array<Point> ArrayPoint;
typedef Array<Geometry::Index> ArrayIndex;

class Tesselator
{
public:
    KEL_POOLED_OBJECT

    enum Type
    {
        kType_None = 0,
        kType_Line,
        kType_Circle,
        kType_Polygon,
        kType_Rect,
        kType_RoundedRect,
        kType_Mesh,
    };

    Tesselator();
    virtual ~Tesselator();

    Tesselator(const Tesselator&) = delete;
    Tesselator& operator=(const Tesselator&) = delete;

    virtual void GenerateStroke(ArrayPoint& vertices) = 0;
    virtual void GenerateStrokeTexture(ArrayPoint& texCoords, int numVertices) = 0;
    virtual void GetSelfBounds(Rect& rect) = 0;
    virtual Geometry::Mode GetStrokePrimitive() const;
    virtual uint32_t StrokeVertexCount() const = 0;
    virtual Type GetType() const;

    // Negative (and NaN) widths are ignored.
    void SetInnerWidth(Real width);
    void SetOuterWidth(Real width);
    // Half of width on each side of the outline.
    void SetWidth(Real width);

    Real GetInnerWidth() const { return fInnerWidth; }
    Real GetOuterWidth() const { return fOuterWidth; }
    Real GetStrokeWidth() const { return fInnerWidth + fOuterWidth; }

    // Levels of halving for an arc of radius r: 1 for small radii up to 8
    // from 512 on.
    static int SubdivisionDepth(Real radius);

protected:
    enum OutlineFlags : uint32_t
    {
        kOutlineUnscaled = 0x1,
        kOutlineDoubled = 0x2,   // every point twice, ready to be split into a ring
        kOutlineCorners = 0x4,   // the quarter points again, where rounded corners meet sides
    };

    // Triangle strip round the centre of the circle: 16(2^D - 1) + 2 points.
    void AppendCircle(ArrayPoint& vertices, Real radius, bool unscaled);
    // The same per quarter, each quarter led by its own (Qi, centre) pair, so
    // that the caller can move the quarters apart into rounded corners.
    void AppendCircleQuadrants(ArrayPoint& vertices, Real radius, bool unscaled);
    // Rim points of the circle: 4 * 2^D + 1 points (4 * 2^D + 5 with corners).
    void AppendCircleArc(ArrayPoint& vertices, Real radius, uint32_t flags);
    // Ring of (inner, outer) pairs round the circle of the given radius.
    void AppendAnnulus(ArrayPoint& vertices, Real radius, Real innerWidth, Real outerWidth,
                       bool corners);

    // The shared stroke texture rule: (0.5, 1) for inner, (0.5, 0) for outer.
    static void AppendStrokeTextureClamp(ArrayPoint& texCoords, int numVertices);

    static void Append(ArrayPoint& vertices, Real x, Real y)
    {
        vertices.Append(Point(x, y));
    }

private:
    void SubdivideCircleSector(ArrayPoint& vertices, const Point& p0, const Point& p1, int depth);
    void SubdivideCircleArc(ArrayPoint& vertices, const Point& p0, const Point& p1, int depth,
                            bool doubled);

    int32_t fMaxSubdivideDepth; // only set while an arc is being generated
    Real fInnerWidth;
    Real fOuterWidth;
};

} // namespace Kel

#endif
