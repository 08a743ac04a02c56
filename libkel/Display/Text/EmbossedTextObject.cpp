/*
 * Draws text with an embossed look by building two recoloured, offset copies of the text's fill
 * geometry on each Prepare and drawing them before the text. Prepare lets the text object build
 * its mask and fill first. It then derives any default colours from the fill colour and object
 * alpha, and passes each colour to PrepareCopy with an offset of one content-scale step. Draw uses
 * the copies only when both exist; it shares the fill's render data and shader and swaps in each
 * copy's geometry and mask uniform. Replaced geometry and the uniforms go to a scene's release
 * queue rather than being deleted.
 */
#include "Display/Text/EmbossedTextObject.h"

#include "Display/Text/LuaEmbossedTextObjectProxyVTable.h"
#include "Display/Paints/BitmapMask.h"
#include "Display/Scene/Display.h"
#include "Display/Paints/Paint.h"
#include "Display/Scene/Scene.h"
#include "Display/Objects/StageObject.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"
#include "Renderer/Uniform.h"
#include "Runtime/Runtime.h"

namespace Kel
{

// Both colours start in default mode, so the stored 0 is overwritten by UpdateDefaultColors before
// any use; the geometries stay null until the first Prepare that finds a mask and fill geometry.
EmbossedTextObject::EmbossedTextObject(Display& display, const char* text, PlatformFont* font,
                                       const char* alignment, Real width, Real height)
:   Super(display, text, font, alignment, width, height),
    fHighlightGeometry(nullptr),
    fShadowGeometry(nullptr),
    fHighlightUniform(new Uniform(display.GetRuntime().GetAllocator(), Uniform::kMat3)),
    fShadowUniform(new Uniform(display.GetRuntime().GetAllocator(), Uniform::kMat3)),
    fHighlightColor(0),
    fShadowColor(0),
    fHighlightIsDefault(1),
    fShadowIsDefault(1)
{
    SetClassName("EmbossedTextObject");
}

EmbossedTextObject::~EmbossedTextObject()
{
    Release(fHighlightUniform);
    Release(fShadowUniform);
    Release(fHighlightGeometry);
    Release(fShadowGeometry);
}

// The renderer may still read the resource in a recorded frame; the scene
// deletes it a few frames on. An object off the stage hands it to its
// display's scene all the same, so that nothing is leaked.
void EmbossedTextObject::Release(CPUResource* resource)
{
    if (!resource)
    {
        return;
    }
    StageObject* stage = GetStage();
    if (stage && stage->GetScene())
    {
        stage->GetScene()->QueueRelease(resource);
    }
    else
    {
        GetDisplay().GetScene().QueueRelease(resource);
    }
}

void EmbossedTextObject::SetHighlightColor(Color color)
{
    // Leaving default mode counts as a change even when the colour equals the stored derived
    // value, because that value would otherwise keep following the text colour.
    const bool changed = fHighlightIsDefault || color != fHighlightColor;
    fHighlightColor = color;
    fHighlightIsDefault = 0;
    if (changed)
    {
        Invalidate(kColorFlag);
    }
}

void EmbossedTextObject::SetShadowColor(Color color)
{
    const bool changed = fShadowIsDefault || color != fShadowColor;
    fShadowColor = color;
    fShadowIsDefault = 0;
    if (changed)
    {
        Invalidate(kColorFlag);
    }
}

void EmbossedTextObject::UseDefaultHighlightColor()
{
    // Only a switch back to default invalidates; the derived colour itself is computed lazily by
    // UpdateDefaultColors.
    if (!fHighlightIsDefault)
    {
        fHighlightIsDefault = 1;
        Invalidate(kColorFlag);
    }
}

void EmbossedTextObject::UseDefaultShadowColor()
{
    if (!fShadowIsDefault)
    {
        fShadowIsDefault = 1;
        Invalidate(kColorFlag);
    }
}

Color EmbossedTextObject::GetTextColor() const
{
    const Paint* fill = GetFill();
    return fill ? fill->GetColor() : ColorWhite();
}

Color EmbossedTextObject::GetHighlightColor()
{
    // Refreshes a default colour first, so the answer follows the current fill colour and alpha.
    UpdateDefaultColors();
    return fHighlightColor;
}

Color EmbossedTextObject::GetShadowColor()
{
    UpdateDefaultColors();
    return fShadowColor;
}

void EmbossedTextObject::UpdateDefaultColors()
{
    // Explicit colours are never overwritten; only a colour whose default flag is set is
    // recomputed.
    if (!fHighlightIsDefault && !fShadowIsDefault)
    {
        return;
    }
    const RGBA text = RGBA::Unpack(GetTextColor());
    const int brightness = int(text.r) + int(text.g) + int(text.b);
    // Brightness is r+g+b, from 0 to 765, and above 381 means an average channel above 127. White
    // text (765) gives highlight factor 20 and shadow 128; black text gives 140 and 20.
    const bool bright = brightness > 381;
    const int highlightFactor = bright ? 20 : 140;
    const int shadowFactor = bright ? 128 : 20;
    const int alpha = GetAlpha();
    if (fHighlightIsDefault)
    {
        // Alpha is the factor scaled by text alpha, then by object alpha, each through >>8. For
        // opaque white text at alpha 255 that is (20*255)>>8=19, then (19*255)>>8=18; the shadow
        // gets (127*255)>>8=126.
        RGBA c = { 255, 255, 255, uint8_t((((highlightFactor * text.a) >> 8) * alpha) >> 8) };
        fHighlightColor = c.Pack();
    }
    if (fShadowIsDefault)
    {
        RGBA c = { 0, 0, 0, uint8_t((((shadowFactor * text.a) >> 8) * alpha) >> 8) };
        fShadowColor = c.Pack();
    }
}

void EmbossedTextObject::PrepareCopy(Geometry*& copy, Uniform& uniform, Color color, Real dx,
                                     Real dy)
{
    const Geometry* source = GetFillData().fGeometry;
    RGBA c = RGBA::Unpack(color);
    // Effective alpha is the colour's alpha times cumulative alpha over 255, and the channels are
    // premultiplied by it. a=128 under 255 gives 128, and red 255 becomes (255*128)>>8=127. Opaque
    // colours under full alpha skip this, which avoids the >>8 turning 255 into 254.
    const int effective = (int(c.a) * int(GetAlphaCumulative())) / 255;
    if (!(255 == c.a && 255 == GetAlphaCumulative()))
    {
        c.r = uint8_t((int(c.r) * effective) >> 8);
        c.g = uint8_t((int(c.g) * effective) >> 8);
        c.b = uint8_t((int(c.b) * effective) >> 8);
        c.a = uint8_t(effective);
    }
    // The previous copy is queued for release before it is replaced, since a recorded frame may
    // still read it.
    Release(copy);
    // The copy starts from the fill geometry that the base class's Prepare built; Prepare checks
    // that it is non-null before calling here.
    copy = new Geometry(*source);
    Geometry::Vertex* v = copy->GetVertexData();
    // Only used vertices are moved and recoloured, each by the same offset and premultiplied
    // colour.
    for (uint32_t i = 0, n = copy->GetVerticesUsed(); i < n; i++)
    {
        v[i].x += dx;
        v[i].y += dy;
        v[i].rs = c.r;
        v[i].gs = c.g;
        v[i].bs = c.b;
        v[i].as = c.a;
    }
    copy->Invalidate();
    Matrix world = GetWorldMatrix();
    if (world.IsIdentity())
    {
        world = Matrix(1, 0, 0, 0, 1, 0);
    }
    world.Translate(dx, dy);
    // The mask uniform gets the world matrix shifted by the same offset, so the glyph mask lines
    // up with the moved vertices.
    UpdateMaskUniform(uniform, world, *GetMask());
}

void EmbossedTextObject::Prepare(const Display* display)
{
    // The base class must run first, because it builds the mask and fill geometry the copies are
    // taken from.
    Super::Prepare(display);
    // Without a mask or fill geometry nothing is rebuilt, and copies from an earlier Prepare are
    // kept.
    if (!GetMask() || !GetFillData().fGeometry)
    {
        return;
    }
    UpdateDefaultColors();
    // The offset is one content-scale step: at scale 2 the highlight moves by (2,2) and the shadow
    // by (-2,-2).
    const Real x = GetDisplay().GetContentScaleX();
    const Real y = GetDisplay().GetContentScaleY();
    PrepareCopy(fHighlightGeometry, *fHighlightUniform, fHighlightColor, x, y);
    PrepareCopy(fShadowGeometry, *fShadowUniform, fShadowColor, -x, -y);
}

void EmbossedTextObject::Draw(Renderer& renderer)
{
    if (!ShouldDraw())
    {
        return;
    }
    // Both copies go before the text, so the text covers them; the shadow is drawn after the
    // highlight and covers it where they overlap.
    if (fHighlightGeometry && fShadowGeometry)
    {
        // The fill's render data is copied so its shader inputs are shared, and only the geometry
        // and mask uniform are swapped.
        RenderData data = GetFillData();
        data.fGeometry = fHighlightGeometry;
        data.fMaskUniform = fHighlightUniform;
        Paint::DrawShader(GetFillShader(), renderer, data);
        data.fGeometry = fShadowGeometry;
        data.fMaskUniform = fShadowUniform;
        Paint::DrawShader(GetFillShader(), renderer, data);
    }
    Super::Draw(renderer);
}

const LuaProxyVTable& EmbossedTextObject::ProxyVTable() const
{
    return LuaEmbossedTextObjectProxyVTable::Constant();
}

} // namespace Kel
