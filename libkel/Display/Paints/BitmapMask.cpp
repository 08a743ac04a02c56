/*
 * Wraps a bitmap paint that holds a one-channel mask image, and gives it a transform and size of
 * its own. Create builds the paint through BitmapPaint::NewMask, and the mask then owns and
 * deletes it. GetSize uses the stored sides only when both are above 0; otherwise it reads the
 * texture's pixel size. GetSelfBounds centres that size and maps it through the mask transform.
 * HitTest asks the paint's bitmap about alpha.
 */
#include "Display/Paints/BitmapMask.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Display/Textures/TextureFactory.h"
#include "Renderer/Texture.h"

namespace Kel {

BitmapMask* BitmapMask::Create(Runtime& runtime, const char* name, int baseDirectory)
{
    // isMask is true here, so a file whose bitmap is not one-channel gives null, and no mask is
    // made.
    BitmapPaint* paint =
        BitmapPaint::NewMask(runtime, name, baseDirectory, TextureFactory::kFullResolutionFlag, true);
    return paint ? new BitmapMask(paint) : nullptr;
}

BitmapMask::BitmapMask(BitmapPaint* paint) : fPaint(paint), fTransform(), fWidth(-1), fHeight(-1) {}

// A non-positive side is stored as -1, so that side counts as unset.
BitmapMask::BitmapMask(BitmapPaint* paint, Real width, Real height)
    : fPaint(paint), fTransform(), fWidth(width > 0 ? width : -1), fHeight(height > 0 ? height : -1)
{
}

BitmapMask::~BitmapMask()
{
    delete fPaint;
}

// Both sides must be above 0. With width 100 and height -1, both results come from the texture.
// With no paint or texture, both are 0.
void BitmapMask::GetSize(Real& width, Real& height) const
{
    if (fWidth > 0 && fHeight > 0)
    {
        width = fWidth;
        height = fHeight;
        return;
    }
    const Texture* texture = fPaint ? fPaint->GetTexture() : nullptr;
    width = texture ? (Real)texture->GetWidth() : 0;
    height = texture ? (Real)texture->GetHeight() : 0;
}

void BitmapMask::GetSelfBounds(Rect& rect)
{
    Real w, h;
    GetSize(w, h);
    rect.SetHalfExtents(w * Real(0.5), h * Real(0.5));
    // No anchor or frame offset is passed, so the centred rectangle is mapped by the mask's own
    // rotation, scale and position only. A 64 x 32 mask starts as ±32, ±16.
    fTransform.GetMatrix(nullptr, nullptr).ApplyToRect(rect);
}

void BitmapMask::SetSize(Real width, Real height)
{
    // A side of 0 is stored. GetSize still treats it as unset, because it requires both sides to
    // be above 0.
    if (width >= 0)
    {
        fWidth = width;
    }
    if (height >= 0)
    {
        fHeight = height;
    }
}

bool BitmapMask::HitTest(int x, int y) const
{
    PlatformBitmap* bitmap = fPaint ? fPaint->GetBitmap() : nullptr;
    return bitmap && bitmap->HitTestAlpha(nullptr, x, y, 0);
}

} // namespace Kel
