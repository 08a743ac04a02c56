// The path of circles, rounded rectangles, polygons and meshes: a shape
// tesselator, a fill geometry and a stroke geometry with their point caches.
//
// The fill geometry is kept on the GPU only for indexed meshes; everything
// else is copied into the renderer's batch every frame it is drawn.
//
// Most shapes never get a stroke: the stroke geometry and its point cache
// are made on first use, so that a shape without one costs neither.
#ifndef KEL_DISPLAY_SHAPE_PATH_H
#define KEL_DISPLAY_SHAPE_PATH_H

#include "Display/Paths/ClosedPath.h"
#include "Display/Paths/VertexCache.h"
#include "Renderer/Geometry.h"
#include "Renderer/RGBA.h"

namespace Kel
{

class MPathGeometryWriter;
class Paint;
class TesselatorShape;

class ShapePath : public ClosedPath
{
public:
    static ShapePath* NewCircle(Kel_Allocator* allocator, Real radius);
    static ShapePath* NewRoundedRect(Kel_Allocator* allocator, Real width, Real height,
                                     Real radius);
    static ShapePath* NewPolygon(Kel_Allocator* allocator);
    static ShapePath* NewMesh(Kel_Allocator* allocator, Geometry::Mode mode);

    // Takes the tesselator.
    ShapePath(Kel_Allocator* allocator, TesselatorShape* tesselator);
    ~ShapePath() override;

    void Update(RenderData& fillData, const Matrix& world) override;
    void UpdateResources(Renderer& renderer) override;
    void Translate(Real dx, Real dy) override;
    // The tesselator's bounds, grown by the outer stroke width when there
    // is a stroke; with no fill area, the bounds of the stroke's points.
    void GetSelfBounds(Rect& rect) const override;
    bool SetSize(Real width, Real height) override;

    void PrefetchParts(int stage) const override;

    TesselatorShape* GetTesselator() const { return fTesselator; }
    Geometry* GetFillGeometry() const override { return fFillGeometry; }
    // Made on first use.
    Geometry* GetStrokeGeometry() const override
    {
        return fStrokeGeometry ? fStrokeGeometry : MakeStrokeGeometry();
    }
    VertexCache& GetFillCache() { return fFillCache; }
    const VertexCache& GetFillCache() const { return fFillCache; }
    // Made on first use.
    VertexCache& GetStrokeCache();
    ArrayIndex& GetFillIndices() { return fFillIndices; }

    // The fill texture coordinates the fill paint asks for. A pending change
    // of the paint's texture transform stays pending for the path's next
    // update.
    void GetTextureVertices(ArrayPoint& texCoords);
    // Bounding rectangle of the points; empty for none.
    static void GetTextureExtents(const ArrayPoint& points, Rect& extents);

    uint32_t GetFillVertexCount() const;
    uint32_t GetStrokeVertexCount() const;
    // True when the colour changed.
    bool SetFillVertexColor(uint32_t index, Color color);
    bool SetStrokeVertexColor(uint32_t index, Color color);
    Color* GetWriteableFillVertexColors();

    MPathGeometryWriter* GetGeometryWriter() const { return fWriter; }
    void SetGeometryWriter(MPathGeometryWriter* writer) { fWriter = writer; }

protected:
    // The capacity, in vertices, that the stroke geometry starts with, its
    // vertices zeroed with q = 1 (rectangles: their fixed stroke size).
    void SetInitialStrokeVertices(uint32_t count) { fInitialStrokeVertices = count; }

    void UpdateFill();
    void UpdateFillTexture(ArrayPoint& texCoords, Paint* paint, bool textured);
    void UpdateStroke();
    // Generates the stroke into its cache from the current widths.
    void TesselateStroke();
    // The bounds of the stroke's points, tesselated first when pending.
    void GetStrokeBounds(Rect& rect);
    void WriteGeometry(Geometry& geometry, VertexCache& cache, const Matrix& world,
                       uint32_t flags, const ArrayIndex* indices);

private:
    static void TranslateGeometry(Geometry& geometry, Real dx, Real dy);
    Geometry* MakeStrokeGeometry() const;

    Kel_Allocator* fAllocator;
    Geometry* fFillGeometry;
    mutable Geometry* fStrokeGeometry;
    ArrayIndex fFillIndices;
    VertexCache fFillCache;
    VertexCache* fStrokeCache;
    TesselatorShape* fTesselator;
    MPathGeometryWriter* fWriter;
    uint32_t fInitialStrokeVertices;
};

} // namespace Kel

#endif
