/*
 * Joins two owned paints so that the render data carries both textures. The first paint supplies
 * the composite's texture and texture coordinates. The second is used only as the second fill
 * texture and as a fallback in kind lookups.
 */
#include "Display/Paints/CompositePaint.h"

#include "Renderer/RenderData.h"

namespace Kel {

CompositePaint::CompositePaint(Paint* paint1, Paint* paint2)
    : Super(), fPaint1(paint1), fPaint2(paint2)
{
    SetKind(kComposite);
}

CompositePaint::~CompositePaint()
{
    // Both paints are owned, and either may be null.
    delete fPaint2;
    delete fPaint1;
}

void CompositePaint::UpdatePaint(RenderData& data)
{
    // The base update runs first for blend state and uniforms. The two texture slots are then
    // overwritten, so the base's copy of the first texture into the second slot does not survive.
    Super::UpdatePaint(data);
    data.fFillTexture0 = fPaint1 ? fPaint1->GetTexture() : nullptr;
    data.fFillTexture1 = fPaint2 ? fPaint2->GetTexture() : nullptr;
}

Texture* CompositePaint::GetTexture() const
{
    return fPaint1 ? fPaint1->GetTexture() : nullptr;
}

Paint* CompositePaint::AsPaint(Kind kind)
{
    // A colour query returns the composite itself. Other kinds are searched in the first paint,
    // then in the second, so a composite of two bitmaps answers kBitmap with the first.
    if (kColor == kind)
    {
        return this;
    }
    Paint* result = fPaint1 ? fPaint1->AsPaint(kind) : nullptr;
    if (!result && fPaint2)
    {
        result = fPaint2->AsPaint(kind);
    }
    return result;
}

void CompositePaint::UpdateTextureCoords(Array<Point>& texCoords) const
{
    if (fPaint1)
    {
        fPaint1->UpdateTextureCoords(texCoords);
    }
}

} // namespace Kel
