// The tesselator of game-supplied meshes: vertices, optional texture
// coordinates and indices, and a primitive mode. The fill is the data as
// given; texture coordinates default to the vertices normalised over their
// bounds; the stroke traces the mesh's outline (the edges that belong to one
// triangle only, or the rim of a strip or fan).
//
// The Lua side fills the arrays (vertices centred on the object's origin)
// and calls Invalidate after every change.
#ifndef KEL_DISPLAY_MESH_TESSELATOR_H
#define KEL_DISPLAY_MESH_TESSELATOR_H

#include "Display/Paths/TesselatorShape.h"

namespace Kel
{

class MeshTesselator : public TesselatorShape
{
public:
    MeshTesselator(Kel_Allocator* allocator, Geometry::Mode mode);

    ArrayPoint& GetMesh() { return fMesh; }
    const ArrayPoint& GetMesh() const { return fMesh; }
    ArrayPoint& GetUV() { return fUV; }
    const ArrayPoint& GetUV() const { return fUV; }
    ArrayIndex& GetIndices() { return fIndices; }
    const ArrayIndex& GetIndices() const { return fIndices; }

    Geometry::Mode GetMode() const { return fMode; }
    void SetMode(Geometry::Mode mode) { fMode = mode; }

    // The centre the Lua side subtracted from the given vertices.
    const Point& GetVertexOffset() const { return fVertexOffset; }
    void SetVertexOffset(const Point& offset) { fVertexOffset = offset; }

    // The smallest given index when the Lua side narrowed the index range.
    Geometry::Index GetLowestIndex() const { return fLowestIndex; }
    void SetLowestIndex(Geometry::Index index) { fLowestIndex = index; }

    // After vertices, texture coordinates or indices changed: bounds, default
    // texture coordinates and the stroke count are recomputed on demand.
    void Invalidate();

    void GenerateFill(ArrayPoint& vertices) override;
    void GenerateFillTexture(ArrayPoint& texCoords, const Transform& t) override;
    void GenerateFillIndices(ArrayIndex& indices) override;
    Geometry::Mode GetFillPrimitive() const override;
    // The vertex count, also in indexed mode.
    uint32_t FillVertexCount() const override;

    // Needs both an inner and an outer width; nothing for line modes.
    void GenerateStroke(ArrayPoint& vertices) override;
    // Points of the outline stroked with width 1.
    uint32_t StrokeVertexCount() const override;

    void GetSelfBounds(Rect& rect) override;
    Type GetType() const override;

private:
    void Update();
    void AppendOutline(ArrayPoint& vertices) const;
    void AppendTriangleOutline(ArrayPoint& vertices) const;

    Geometry::Mode fMode;
    ArrayPoint fMesh;
    ArrayPoint fUV;
    ArrayIndex fIndices;
    Point fVertexOffset;
    Rect fBounds;
    Geometry::Index fLowestIndex;
    bool fIsBoundsValid;
    mutable int32_t fStrokeCount;
};

} // namespace Kel

#endif
