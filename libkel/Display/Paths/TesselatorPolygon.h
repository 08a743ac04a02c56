// A closed contour filled by ear clipping into separate triangles. The
// triangulation is made lazily and kept until Invalidate; a contour that
// cannot be triangulated (self-intersecting, collinear) is remembered as bad
// so that it is not retried every frame: it draws no fill and has empty
// bounds, while its stroke still follows the contour.
#ifndef KEL_DISPLAY_TESSELATOR_POLYGON_H
#define KEL_DISPLAY_TESSELATOR_POLYGON_H

#include "Display/Paths/TesselatorShape.h"

namespace Kel
{

class TesselatorPolygon : public TesselatorShape
{
public:
    explicit TesselatorPolygon(Kel_Allocator* allocator);

    // The caller appends the corners (centred on the object's origin), in
    // either winding, then calls Invalidate.
    ArrayPoint& GetContour() { return fContour; }
    const ArrayPoint& GetContour() const { return fContour; }

    // Forgets the triangulation and the fill count; the next request
    // triangulates again.
    void Invalidate();

    // When set, receives for every fill vertex the index of the contour
    // point it copies. The array belongs to the caller.
    void SetIndexMap(ArrayIndex* indexMap) { fIndexMap = indexMap; }

    // Three points per triangle, each triangle in positive-area winding.
    void GenerateFill(ArrayPoint& vertices) override;
    void GenerateFillTexture(ArrayPoint& texCoords, const Transform& t) override;
    Geometry::Mode GetFillPrimitive() const override;
    // 0 for a bad polygon.
    uint32_t FillVertexCount() const override;

    // The contour as a closed polyline.
    void GenerateStroke(ArrayPoint& vertices) override;
    uint32_t StrokeVertexCount() const override;

    void GetSelfBounds(Rect& rect) override;
    Type GetType() const override;

    bool IsBadPolygon() const { return fIsBadPolygon; }

    // Ear clipping of contour into triangles (appended), with bounds grown by
    // every triangle point and, when given, indexMap receiving the contour
    // index of each. A point repeating its predecessor (or the last point
    // repeating the first) adds no corner and is passed over. False when
    // fewer than three corners remain or no ear is found.
    static bool Triangulate(const ArrayPoint& contour, ArrayPoint& triangles, Rect& bounds,
                            ArrayIndex* indexMap);

private:
    void Update();

    ArrayPoint fContour;
    ArrayPoint fTriangles;
    Rect fBounds;
    Point fCenter;
    bool fIsTriangulated;
    bool fIsBadPolygon;
    ArrayIndex* fIndexMap;
    mutable int32_t fFillCount;
};

} // namespace Kel

#endif
