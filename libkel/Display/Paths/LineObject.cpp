/*
 * Draws an open polyline through a single stroke. The OpenPath holds the points and the stroke
 * paint, and the object keeps the stroke's render data and shader. Setters only mark dirty bits.
 * Prepare then updates the paint, the geometry (through the world matrix), the colour and the
 * shader in that order, clearing each bit. Draw updates path resources and then draws the stroke.
 */
#include "Display/Paths/LineObject.h"

#include "Display/Paints/Paint.h"
#include "Display/Paths/LuaLineObjectProxyVTable.h"
#include "Display/Paths/OpenPath.h"
#include "Renderer/Renderer.h"

namespace Kel
{

LineObject* LineObject::New(Kel_Allocator* allocator, Real x1, Real y1, Real x2, Real y2)
{
    OpenPath* path = new OpenPath(allocator);
    path->Append(-1, Point(x1, y1));
    path->Append(-1, Point(x2, y2));
    return new LineObject(path);
}

LineObject::LineObject(OpenPath* path)
:   DisplayObject(),
    fStrokeData(),
    fColor(ColorZero()),
    fPath(path),
    fStrokeShader(nullptr),
    fAnchorSegments(0)
{
    SetClassName("LineObject");
    // The path and its stroke report changes to this object, which deletes the path with itself.
    path->SetObserver(this);
    if (Paint* stroke = path->GetStroke())
    {
        stroke->SetObserver(this);
    }
}

LineObject::~LineObject()
{
    delete fPath;
}

Paint* LineObject::GetStroke() const
{
    return fPath->GetStroke();
}

void LineObject::SetAnchorSegments(bool on)
{
    const uint8_t flag = on ? 1 : 0;
    // Invalidates only on an actual change; the stored flag is 0 or 1.
    if (flag != fAnchorSegments)
    {
        Invalidate(kGeometryFlag | kTransformFlag | kMaskFlag | kStageBoundsFlag);
    }
    fAnchorSegments = flag;
}

bool LineObject::ShouldOffsetWithAnchor() const
{
    // Objects in graphics-compatibility-1 mode follow the base class and ignore the
    // anchor-segments setting.
    if (IsProperty(kIsV1Compatibility))
    {
        return DisplayObject::ShouldOffsetWithAnchor();
    }
    return 0 != fAnchorSegments;
}

RenderData& LineObject::SetStroke(Paint* paint)
{
    // The change bits are worked out from the old and the new paint, so this must happen before
    // the path takes the new one.
    Invalidate(Paint::StrokeChangeBits(fPath->GetStroke(), paint));
    fPath->SetStroke(paint);
    return fStrokeData;
}

void LineObject::SetStrokeColor(Color color)
{
    // Without a stroke the colour is dropped.
    if (Paint* stroke = fPath->GetStroke())
    {
        stroke->SetColor(color);
        Invalidate(kGeometryFlag | kColorFlag);
    }
}

Real LineObject::GetStrokeWidth() const
{
    return fPath->GetStrokeWidth();
}

void LineObject::SetStrokeWidth(Real width)
{
    if (width != fPath->GetStrokeWidth())
    {
        fPath->SetStrokeWidth(width);
        Invalidate(kGeometryFlag | kStageBoundsFlag);
    }
}

void LineObject::Append(const Point& point)
{
    Point p = point;
    const Matrix& local = GetMatrix();
    // Only the translation is removed; the local matrix's rotation and scale are not undone.
    // Example: a line at (100, 50) given (110, 60) stores (10, 10).
    if (!local.IsIdentity())
    {
        p.x -= local.tx;
        p.y -= local.ty;
    }
    fPath->Append(-1, p);
    Invalidate(kGeometryFlag | kStageBoundsFlag);
}

void LineObject::SetBlend(RenderTypes::BlendType type)
{
    if (Paint* stroke = fPath->GetStroke())
    {
        stroke->SetBlend(type);
    }
}

RenderTypes::BlendType LineObject::GetBlend() const
{
    Paint* stroke = fPath->GetStroke();
    return stroke ? stroke->GetBlend() : RenderTypes::kNormal;
}

bool LineObject::UpdateTransform(const Matrix& parentMatrix)
{
    const bool changed = DisplayObject::UpdateTransform(parentMatrix);
    if (changed)
    {
        // Stroke positions are written through the world matrix, so any change to it makes them
        // stale.
        fPath->Invalidate(OpenPath::kStrokePositions);
    }
    return changed;
}

Geometry* LineObject::GetFillOrStrokeGeometry(bool) const
{
    // A line has no fill, so both requests answer the stroke geometry.
    return fPath->GetStrokeGeometry();
}

void LineObject::GetSelfBounds(Rect& rect) const
{
    fPath->GetSelfBounds(rect);
}

void LineObject::Prepare(const Display* display)
{
    DisplayObject::Prepare(display);
    if (!IsDirty(kRenderDirtyMask) || !ShouldPrepare())
    {
        return;
    }
    Paint* stroke = fPath->GetStroke();
    bool reprepare = false;
    if (IsDirty(kPaintFlag))
    {
        if (stroke)
        {
            stroke->UpdatePaint(fStrokeData);
        }
        ClearDirtyBits(kPaintFlag);
        // With the program dirty the shader is fetched again anyway (the
        // old one may be gone).
        reprepare = !IsDirty(kProgramFlag) && Paint::DrawsFromPasses(fStrokeShader);
    }
    if (IsDirty(kGeometryFlag))
    {
        fPath->Update(fStrokeData, GetWorldMatrix());
        ClearDirtyBits(kGeometryFlag);
    }
    if (IsDirty(kColorFlag))
    {
        if (stroke)
        {
            stroke->UpdateColor(fStrokeData, GetAlphaCumulative());
        }
        ClearDirtyBits(kColorFlag);
    }
    // Misc changes need no work here; the bit is simply cleared.
    ClearDirtyBits(kMiscFlag);
    if (IsDirty(kProgramFlag) || reprepare)
    {
        if (stroke)
        {
            Rect bounds;
            fPath->GetSelfBounds(bounds);
            int w = 0;
            int h = 0;
            if (bounds.NotEmpty())
            {
                // Bounds are truncated to whole units: a width of 10.7 gives w = 10, and empty
                // bounds give 0 by 0.
                w = (int)(bounds.xMax - bounds.xMin);
                h = (int)(bounds.yMax - bounds.yMin);
            }
            fStrokeShader = stroke->GetShader(display);
            Paint::PrepareShader(*this, fStrokeShader, fStrokeData, w, h, false);
        }
        ClearDirtyBits(kProgramFlag);
    }
}

void LineObject::Draw(Renderer& renderer)
{
    if (!ShouldDraw())
    {
        return;
    }
    // Path resources are updated before the visibility check, so they stay current even while the
    // stroke is hidden.
    fPath->UpdateResources(renderer);
    if (fPath->IsStrokeVisible())
    {
        Paint::DrawShader(fStrokeShader, renderer, fStrokeData);
    }
}

const LuaProxyVTable& LineObject::ProxyVTable() const
{
    return LuaLineObjectProxyVTable::Constant();
}

} // namespace Kel
