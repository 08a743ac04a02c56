/*
 * Implements the shape display object by forwarding to its ClosedPath and paints. The constructor
 * makes the object observe the path and its paints, so their invalidations become its dirty bits.
 * Prepare consumes those bits, asking the path to refresh paint data, geometry and colours into
 * the fill and stroke RenderData. It fetches and prepares shaders when the program is dirty. Draw
 * queues GPU uploads and then draws each visible part with its shader.
 */
#include "Display/Paths/ShapeObject.h"

#include "Display/Paths/LuaShapeObjectProxyVTable.h"
#include "Display/Paints/BitmapMask.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Paths/ClosedPath.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectPath.h"
#include "Display/Paths/ShapePath.h"
#include "Core/Prefetch.h"
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"

namespace Kel
{

ShapeObject::ShapeObject(ClosedPath* path)
:   DisplayObject(),
    fFillData(),
    fStrokeData(),
    fPath(path),
    fFillShader(nullptr),
    fStrokeShader(nullptr)
{
    SetClassName("ShapeObject");
    // The path must not be null: it is dereferenced here and by every accessor without a check.
    path->SetObserver(this);
    if (Paint* fill = path->GetFill())
    {
        fill->SetObserver(this);
    }
    if (Paint* stroke = path->GetStroke())
    {
        stroke->SetObserver(this);
    }
}

ShapeObject::~ShapeObject()
{
    delete fPath;
}

Paint* ShapeObject::GetFill() const
{
    return fPath->GetFill();
}

Paint* ShapeObject::GetStroke() const
{
    return fPath->GetStroke();
}

bool ShapeObject::UsesTextureQ() const
{
    return false;
}

void ShapeObject::ResetPaintFields(RenderData& data)
{
    data.fProgram = nullptr;
    data.fFillTexture0 = nullptr;
    data.fFillTexture1 = nullptr;
    data.fUserUniform0 = nullptr;
    data.fUserUniform1 = nullptr;
    data.fUserUniform2 = nullptr;
    data.fUserUniform3 = nullptr;
}

RenderData& ShapeObject::SetFill(Paint* paint)
{
    // Both the colour comparison and the gradient test read the old paint, so they must run before
    // SetFill replaces it.
    Paint* old = fPath->GetFill();
    const bool same = !Paint::ColorsDiffer(old, paint);
    const bool oldGradient = old && old->AsPaint(Paint::kGradient);
    // The bits are ORed: a first fill replacing nothing and a gradient
    // leaving both ask for geometry, never for the neighbouring bit.
    uint16_t v = same ? 18 : 22;
    if (paint)
    {
        if (paint->AsPaint(Paint::kGradient))
        {
            v |= kGeometryFlag;
        }
        if (!old)
        {
            v |= kGeometryFlag;
        }
    }
    if (oldGradient)
    {
        v |= kGeometryFlag;
    }
    // An image sheet fill on either side changes the fill texture coordinates, so the path must
    // regenerate them.
    if ((paint && paint->AsPaint(Paint::kImageSheet)) || (old && old->AsPaint(Paint::kImageSheet)))
    {
        fPath->Invalidate(ClosedPath::kFillTexture);
        v |= kGeometryFlag;
    }
    Invalidate(v);
    fPath->SetFill(paint);
    // Clearing the program, textures and user uniforms drops those of the old paint from the fill
    // data.
    ResetPaintFields(fFillData);
    return fFillData;
}

RenderData& ShapeObject::SetStroke(Paint* paint)
{
    // The change bits compare the old stroke with the new one, so they are computed before the
    // swap.
    Invalidate(Paint::StrokeChangeBits(fPath->GetStroke(), paint));
    fPath->SetStroke(paint);
    return fStrokeData;
}

void ShapeObject::SetFillColor(Color color)
{
    if (Paint* fill = fPath->GetFill())
    {
        fill->SetColor(color);
        Invalidate(kGeometryFlag | kColorFlag);
    }
}

void ShapeObject::SetStrokeColor(Color color)
{
    if (Paint* stroke = fPath->GetStroke())
    {
        stroke->SetColor(color);
        Invalidate(kGeometryFlag | kColorFlag);
    }
}

Real ShapeObject::GetStrokeWidth() const
{
    return fPath->GetStrokeWidth();
}

Real ShapeObject::GetInnerStrokeWidth() const
{
    return fPath->GetInnerStrokeWidth();
}

Real ShapeObject::GetOuterStrokeWidth() const
{
    return fPath->GetOuterStrokeWidth();
}

void ShapeObject::SetInnerStrokeWidth(Real width)
{
    fPath->SetInnerStrokeWidth(width);
    // GetSelfBounds adds the outer stroke width, so a width change moves the bounds as well as the
    // geometry.
    Invalidate(kGeometryFlag | kStageBoundsFlag);
}

void ShapeObject::SetOuterStrokeWidth(Real width)
{
    fPath->SetOuterStrokeWidth(width);
    Invalidate(kGeometryFlag | kStageBoundsFlag);
}

void ShapeObject::SetBlend(RenderTypes::BlendType type)
{
    if (Paint* fill = fPath->GetFill())
    {
        fill->SetBlend(type);
    }
    if (Paint* stroke = fPath->GetStroke())
    {
        stroke->SetBlend(type);
    }
}

RenderTypes::BlendType ShapeObject::GetBlend() const
{
    Paint* fill = fPath->GetFill();
    // The fill's blend stands for the whole object; without a fill, kNormal is reported whatever
    // the stroke uses.
    return fill ? fill->GetBlend() : RenderTypes::kNormal;
}

void ShapeObject::DidChangeMask(Texture* maskTexture, Uniform* maskUniform)
{
    fFillData.fMaskTexture = maskTexture;
    fFillData.fMaskUniform = maskUniform;
    fStrokeData.fMaskTexture = maskTexture;
    fStrokeData.fMaskUniform = maskUniform;
}

bool ShapeObject::UpdateTransform(const Matrix& parentMatrix)
{
    const bool changed = DisplayObject::UpdateTransform(parentMatrix);
    if (changed)
    {
        // Positions are written through the world matrix (Prepare passes GetWorldMatrix to the
        // path), so a new transform requires rewriting them.
        fPath->Invalidate(ClosedPath::kFillPositions | ClosedPath::kStrokePositions);
    }
    return changed;
}

Geometry* ShapeObject::GetFillOrStrokeGeometry(bool fill) const
{
    return fill ? fPath->GetFillGeometry() : fPath->GetStrokeGeometry();
}

Geometry* ShapeObject::GetPaintGeometry(const Paint& paint) const
{
    // Any paint other than the current fill, the stroke included, maps to the stroke geometry.
    return GetFillOrStrokeGeometry(GetFill() == &paint);
}

void ShapeObject::GetSelfBounds(Rect& rect) const
{
    fPath->GetSelfBounds(rect);
}

void ShapeObject::SetSelfBounds(Real width, Real height)
{
    // A tesselator that does not take a size leaves the request to the base class, and the path is
    // not invalidated.
    if (fPath->SetSize(width, height))
    {
        Invalidate(kGeometryFlag | kTransformFlag | kStageBoundsFlag);
    }
    else
    {
        DisplayObject::SetSelfBounds(width, height);
    }
}

void ShapeObject::DidChangeMask(BitmapMask* mask, Uniform* uniform)
{
    // The texture comes from the mask's paint. With no mask or no paint, both render data get a
    // null texture and a null uniform.
    Texture* texture = mask && mask->GetPaint() ? mask->GetPaint()->GetTexture() : nullptr;
    fFillData.fMaskTexture = texture;
    fFillData.fMaskUniform = texture ? uniform : nullptr;
    fStrokeData.fMaskTexture = texture;
    fStrokeData.fMaskUniform = texture ? uniform : nullptr;
    // The program version depends on the mask count.
    Invalidate(kProgramFlag);
}

bool ShapeObject::PreparesAlone() const
{
    // Paints, colours and programs may be shared with other objects, and a
    // mask's uniform with its other users; a path that rebuilds may allocate.
    return !GetMask() && !IsDirty(kPaintFlag | kColorFlag | kProgramFlag) && fPath->UpdatesAlone();
}

void ShapeObject::Prepare(const Display* display)
{
    DisplayObject::Prepare(display);
    // The base Prepare has run either way; the path work is skipped when no render bit is dirty or
    // the object should not be prepared.
    if (!IsDirty(kRenderDirtyMask) || !ShouldPrepare())
    {
        return;
    }
    // The stroke data is lent to the path only for this pass, so Update can store the stroke
    // geometry in it; it is withdrawn below.
    fPath->SetStrokeData(&fStrokeData);
    bool reprepare = false;
    if (IsDirty(kPaintFlag))
    {
        fPath->UpdatePaint(fFillData);
        ClearDirtyBits(kPaintFlag);
        // With the program dirty the shaders are fetched again anyway (the
        // old ones may be gone).
        reprepare = !IsDirty(kProgramFlag)
            && (Paint::DrawsFromPasses(fFillShader) || Paint::DrawsFromPasses(fStrokeShader));
    }
    if (IsDirty(kGeometryFlag))
    {
        fPath->Update(fFillData, GetWorldMatrix());
        ClearDirtyBits(kGeometryFlag);
    }
    if (IsDirty(kColorFlag))
    {
        fPath->UpdateColor(fFillData, GetAlphaCumulative());
        ClearDirtyBits(kColorFlag);
    }
    ClearDirtyBits(kMiscFlag);
    fPath->SetStrokeData(nullptr);

    if (IsDirty(kProgramFlag) || reprepare)
    {
        Rect bounds;
        fPath->GetSelfBounds(bounds);
        int w = 0;
        int h = 0;
        if (bounds.NotEmpty())
        {
            w = (int)(bounds.xMax - bounds.xMin);
            h = (int)(bounds.yMax - bounds.yMin);
        }
        const bool q = UsesTextureQ();
        if (Paint* fill = fPath->GetFill())
        {
            fFillShader = fill->GetShader(display);
            Paint::PrepareShader(*this, fFillShader, fFillData, w, h, q);
        }
        if (Paint* stroke = fPath->GetStroke())
        {
            fStrokeShader = stroke->GetShader(display);
            Paint::PrepareShader(*this, fStrokeShader, fStrokeData, w, h, q);
        }
        ClearDirtyBits(kProgramFlag);
    }
}

void ShapeObject::Draw(Renderer& renderer)
{
    if (!ShouldDraw())
    {
        return;
    }
    // Uploads of changed GPU-stored geometry are queued before the draws that use it.
    fPath->UpdateResources(renderer);
    if (fPath->IsFillVisible())
    {
        Paint::DrawShader(fFillShader, renderer, fFillData);
    }
    if (fPath->IsStrokeVisible())
    {
        Paint::DrawShader(fStrokeShader, renderer, fStrokeData);
    }
}

void ShapeObject::PrefetchParts(int stage) const
{
    if (0 == stage)
    {
        // Stage 0 touches the path object itself; each later stage is passed down to the path one
        // stage lower.
        PrefetchBytes(fPath, sizeof(RectPath));
        return;
    }
    fPath->PrefetchParts(stage - 1);
}

bool ShapeObject::HitTest(Real contentX, Real contentY)
{
    // Only a ShapePath has fill and stroke geometry to test; any other path never hits.
    ShapePath* shape = dynamic_cast<ShapePath*>(fPath);
    if (!shape)
    {
        return false;
    }
    // kIsHitTestable lets a hidden fill or stroke still take hits.
    const bool invisibleHits = IsProperty(kIsHitTestable);
    if (fPath->GetFill() && (fPath->IsFillVisible() || invisibleHits)
        && shape->GetFillGeometry()->HitTest(contentX, contentY))
    {
        return true;
    }
    // Reached when the fill is absent, hidden or missed; the stroke then gives the answer.
    if (fPath->GetStroke() && (fPath->IsStrokeVisible() || invisibleHits))
    {
        return shape->GetStrokeGeometry()->HitTest(contentX, contentY);
    }
    return false;
}

const LuaProxyVTable& ShapeObject::ProxyVTable() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

} // namespace Kel
