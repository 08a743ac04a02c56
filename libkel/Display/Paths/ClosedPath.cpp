/*
 * Holds a shape's fill and stroke paints, the stroke widths and a set of dirty bits that say what
 * must be rebuilt. Setting a paint deletes the one it replaces (the fill only when it is owned),
 * raises tesselation and texture bits when a paint appears where there was none, and points the
 * new paint at the path's observer. Preparation forwards to each paint, giving the fill the
 * caller's render data and the stroke the data the shape object sets only while it prepares.
 */
#include "Display/Paths/ClosedPath.h"

#include "Display/Paints/Paint.h"

#include <cmath>

namespace Kel
{

namespace
{

// Zero, negatives, NaN and infinities all become 0; e.g. -3 gives 0 and 2.5 stays 2.5.
Real ValidWidth(Real width)
{
    return (width > 0 && std::isfinite(width)) ? width : Real(0);
}

} // namespace

ClosedPath::ClosedPath()
:   fFill(nullptr),
    fStroke(nullptr),
    fStrokeData(nullptr),
    fOwnership(0),
    fDirty(kFillTesselate),
    fInnerWidth(0),
    fOuterWidth(0)
{
}

ClosedPath::~ClosedPath()
{
    delete fStroke;
    // The stroke is always owned; the fill is owned only without kFillNotOwned.
    if (!(fOwnership & kFillNotOwned))
    {
        delete fFill;
    }
}

bool ClosedPath::SetSize(Real, Real)
{
    return false;
}

void ClosedPath::Translate(Real dx, Real dy)
{
    if (fFill)
    {
        fFill->Translate(dx, dy);
    }
    if (fStroke)
    {
        fStroke->Translate(dx, dy);
    }
}

void ClosedPath::SetFill(Paint* paint)
{
    // The offered paint is deleted at once and the current fill is kept.
    if (fOwnership & kRefusesFills)
    {
        delete paint;
        return;
    }
    // Reinstalling the current paint must not delete it.
    if (paint == fFill)
    {
        return;
    }
    // Regeneration bits rise only when a fill appears where there was none; replacing one fill
    // with another raises none here.
    if (!fFill)
    {
        fDirty |= kFillTesselate | kFillTexture;
    }
    else if (!(fOwnership & kFillNotOwned))
    {
        delete fFill;
    }
    fFill = paint;
    if (paint)
    {
        paint->SetObserver(GetObserver());
    }
}

void ClosedPath::SetStroke(Paint* paint)
{
    if (paint == fStroke)
    {
        return;
    }
    if (!fStroke)
    {
        fDirty |= kStrokeTesselate | kStrokeTexture;
    }
    else
    {
        delete fStroke;
    }
    fStroke = paint;
    if (paint)
    {
        paint->SetObserver(GetObserver());
    }
}

void ClosedPath::SetInnerStrokeWidth(Real width)
{
    fInnerWidth = ValidWidth(width);
    // Raised even when the width is unchanged.
    fDirty |= kStrokeTesselate;
}

void ClosedPath::SetOuterStrokeWidth(Real width)
{
    fOuterWidth = ValidWidth(width);
    fDirty |= kStrokeTesselate;
}

bool ClosedPath::IsFillVisible() const
{
    return fFill && 0 != RGBA::Unpack(fFill->GetColor()).a;
}

bool ClosedPath::IsStrokeVisible() const
{
    return fStroke && 0 != RGBA::Unpack(fStroke->GetColor()).a && GetStrokeWidth() > 0;
}

void ClosedPath::UpdatePaint(RenderData& fillData)
{
    if (fFill)
    {
        fFill->UpdatePaint(fillData);
    }
    // Outside preparation the stroke data is null, so the stroke is skipped.
    if (fStroke && fStrokeData)
    {
        fStroke->UpdatePaint(*fStrokeData);
    }
}

void ClosedPath::UpdateColor(RenderData& fillData, uint8_t alpha)
{
    if (fFill)
    {
        fFill->UpdateColor(fillData, alpha);
    }
    if (fStroke && fStrokeData)
    {
        fStroke->UpdateColor(*fStrokeData, alpha);
    }
}

void ClosedPath::UpdatePaintTextureBits()
{
    // The paints' own texture-transform bits are left set here.
    if (fFill && fFill->IsDirty(Paint::kTextureTransformFlag))
    {
        fDirty |= kFillTexture;
    }
    if (fStroke && fStroke->IsDirty(Paint::kTextureTransformFlag))
    {
        fDirty |= kStrokeTexture;
    }
}

} // namespace Kel
