/*
 * Keeps a line object's polyline, stroke paint and width, and turns them into a triangle-strip
 * geometry through a TesselatorLine and a VertexCache. Setters only raise bits in fDirty. Update
 * has UpdateStroke tesselate and texture into the cache as those bits ask, then writes the cache
 * into the geometry and clears the position and texture-coordinate bits.
 */
#include "Display/Paths/OpenPath.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/TesselatorLine.h"
#include "Display/Paths/VertexCache.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"

#include <cmath>

namespace Kel
{

OpenPath::OpenPath(Kel_Allocator* allocator)
:   DisplayPath(),
    fStroke(nullptr),
    fGeometry(new Geometry(allocator, Geometry::kTriangleStrip, 0, 0, false)),
    fCache(new VertexCache(allocator)),
    fPoints(allocator),
    fBounds(),
    fWidth(0),
    fDirty(kStrokeTesselate)
{
}

OpenPath::~OpenPath()
{
    // The renderer may still hold a recorded draw of this geometry; the
    // scene deletes it once that frame is certainly gone.
    ReleaseExtensionProxy(fGeometry);
    QueueRelease(fGeometry);
    delete fStroke;
    delete fCache;
}

// Any other paint, null included, deletes the old one, so the path owns each paint it is given;
// tesselation and texturing are marked only when there was no stroke before.
void OpenPath::SetStroke(Paint* paint)
{
    if (paint == fStroke)
    {
        return;
    }
    if (fStroke)
    {
        delete fStroke;
    }
    else
    {
        fDirty |= kStrokeTesselate | kStrokeTexture;
    }
    fStroke = paint;
    if (paint)
    {
        paint->SetObserver(GetObserver());
    }
}

void OpenPath::SetStrokeWidth(Real width)
{
    fWidth = (width > 0 && std::isfinite(width)) ? width : Real(0);
    fDirty |= kStrokeTesselate;
}

void OpenPath::Append(int32_t index, const Point& point)
{
    // fBounds only grows, as the union of every point appended.
    fPoints.Insert(index, point);
    fBounds.UnionPoint(point);
    fDirty |= kStrokeTesselate;
}

bool OpenPath::IsStrokeVisible() const
{
    return fStroke && fWidth > 0 && 0 != RGBA::Unpack(fStroke->GetColor()).a;
}

uint32_t OpenPath::GetStrokeVertexCount() const
{
    // Before tesselation the count is estimated as two per point plus two: 3 points give 8.
    if (fDirty & kStrokeTesselate)
    {
        return 2 * (uint32_t)fPoints.Length() + 2;
    }
    return fGeometry->GetVerticesAllocated();
}

bool OpenPath::SetStrokeVertexColor(uint32_t index, Color color)
{
    fGeometry->AttachPerVertexColors(&fCache->Colors(), GetStrokeVertexCount());
    return fGeometry->SetVertexColor(index, color);
}

void OpenPath::GetSelfBounds(Rect& rect) const
{
    // The bounds reach one unit beyond the width on every side. With no points they are a square
    // around the origin: width 4 gives (-5, -5) to (5, 5).
    const Real grow = fWidth + 1;
    if (fBounds.IsEmpty())
    {
        rect = Rect(-grow, -grow, grow, grow);
        return;
    }
    rect = fBounds;
    rect.xMin -= grow;
    rect.yMin -= grow;
    rect.xMax += grow;
    rect.yMax += grow;
}

void OpenPath::Translate(Real dx, Real dy)
{
    if (fStroke)
    {
        fStroke->Translate(dx, dy);
    }
    // Only the written geometry vertices and the paint move, not fPoints or fBounds; the used
    // count is capped at the allocated count to stay inside the vertex data.
    Geometry::Vertex* v = fGeometry->GetVertexData();
    uint32_t used = fGeometry->GetVerticesUsed();
    if (used > fGeometry->GetVerticesAllocated())
    {
        used = fGeometry->GetVerticesAllocated();
    }
    for (uint32_t i = 0; v && i < used; ++i)
    {
        v[i].x += dx;
        v[i].y += dy;
    }
}

void OpenPath::UpdateResources(Renderer&)
{
}

void OpenPath::UpdateStroke()
{
    const bool textured = fStroke->AsPaint(Paint::kBitmap) != nullptr;
    TesselatorLine line(fPoints, TesselatorLine::kLineMode);
    line.SetWidth(fWidth);
    if (fDirty & kStrokeTesselate)
    {
        fCache->Vertices().Empty();
        line.GenerateStroke(fCache->Vertices());
        fDirty &= uint8_t(~kStrokeTesselate);
        fDirty |= kStrokePositions | (textured ? kStrokeTexture : 0);
        // The vertices were replaced, so the observer's colour is marked stale.
        if (DisplayObject* observer = GetObserver())
        {
            observer->Invalidate(DisplayObject::kColorFlag);
        }
    }
    // Redone when the paint's texture transform changed or a retesselation asked for it, for the
    // cache's current vertex count.
    if (textured && (fStroke->IsDirty(Paint::kTextureTransformFlag) || (fDirty & kStrokeTexture)))
    {
        fStroke->ClearDirtyBits(Paint::kTextureTransformFlag);
        fCache->TexCoords().Empty();
        line.GenerateStrokeTexture(fCache->TexCoords(), fCache->Vertices().Length());
        fDirty &= uint8_t(~kStrokeTexture);
        fDirty |= kStrokeTexCoords;
    }
}

void OpenPath::Update(RenderData& strokeData, const Matrix& world)
{
    if (!fStroke)
    {
        return;
    }
    UpdateStroke();
    // Only the position and texture-coordinate bits reach the writer; they are cleared after it,
    // and the other bits stay as UpdateStroke left them.
    UpdateGeometry(*fGeometry, *fCache, world, fDirty & (kStrokePositions | kStrokeTexCoords),
                   nullptr);
    strokeData.fGeometry = fGeometry;
    fDirty &= uint8_t(~(kStrokePositions | kStrokeTexCoords));
}

} // namespace Kel
