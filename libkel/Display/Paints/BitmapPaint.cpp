/*
 * Factories that get or create a texture resource through the display's texture factory and wrap
 * it in a BitmapPaint. Each paint keeps a texture transform. SetTextureTransformProperty changes
 * it and raises the texture-transform bit, and Paint::Invalidate turns that bit into a geometry
 * invalidation of the observing object. The Lua adapter is one static pointer for all bitmap
 * paints.
 */
#include "Display/Paints/BitmapPaint.h"

#include "Display/Scene/Display.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

namespace Kel {

namespace {

// Null until SetAdapter runs, and GetObjectAdapter returns it as it is. Subclasses such as
// GradientPaint return their own.
const MLuaUserdataAdapter* sAdapter = nullptr;

} // anonymous namespace

void BitmapPaint::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

BitmapPaint* BitmapPaint::NewBitmap(Runtime& runtime, const char* name, int baseDirectory,
                                    uint32_t flags)
{
    TextureFactory& factory = runtime.GetDisplay().GetTextureFactory();
    // A file that holds no image still gives a paint; the callers warn.
    SharedPtr<TextureResource> resource =
        factory.FindOrCreate(name, baseDirectory, flags | TextureFactory::kKeepEmptyImageFlag, false);
    if (resource.IsNull())
    {
        return nullptr;
    }
    // An image loaded as a mask holds coverage, not colour.
    PlatformBitmap* bitmap = resource->GetBitmap();
    // The same file name may already be in the factory as a mask (kMask format). A colour paint
    // over it is refused.
    if (bitmap && PlatformBitmap::kMask == bitmap->GetFormat())
    {
        return nullptr;
    }
    return new BitmapPaint(resource);
}

BitmapPaint* BitmapPaint::NewMask(Runtime& runtime, const char* name, int baseDirectory,
                                  uint32_t flags, bool isMask)
{
    TextureFactory& factory = runtime.GetDisplay().GetTextureFactory();
    SharedPtr<TextureResource> resource = factory.FindOrCreate(name, baseDirectory, flags, isMask);
    if (resource.IsNull())
    {
        return nullptr;
    }
    PlatformBitmap* bitmap = resource->GetBitmap();
    // With isMask false the format is not checked, so this works as a plain lookup with the
    // caller's flags.
    if (isMask && bitmap && PlatformBitmap::kMask != bitmap->GetFormat())
    {
        return nullptr;
    }
    return new BitmapPaint(resource);
}

BitmapPaint* BitmapPaint::NewBitmapFromPlatformBitmap(TextureFactory& factory, PlatformBitmap* bitmap,
                                                      bool cache)
{
    SharedPtr<TextureResource> resource = factory.FindOrCreateFromPlatformBitmap(bitmap, cache);
    // Null when the factory gives no resource.
    return resource.NotNull() ? new BitmapPaint(resource) : nullptr;
}

BitmapPaint* BitmapPaint::NewTextBitmap(Runtime& runtime, const char* text, const PlatformFont& font,
                                        const char* alignment, float& baselineOffset, float width,
                                        float height)
{
    // The platform fills baselineOffset, which is passed back to the caller. The bitmap goes to
    // CreateFromTextBitmap rather than to the cached lookup.
    PlatformBitmap* bitmap =
        runtime.GetPlatform().CreateTextBitmap(text, font, alignment, baselineOffset, width, height);
    SharedPtr<TextureResource> resource =
        runtime.GetDisplay().GetTextureFactory().CreateFromTextBitmap(bitmap);
    return resource.NotNull() ? new BitmapPaint(resource) : nullptr;
}

BitmapPaint::BitmapPaint(const SharedPtr<TextureResource>& texture) : Super(texture), fTransform()
{
    // The kind is set after Super runs, because the base constructor sets kColor.
    SetKind(kBitmap);
}

BitmapPaint::~BitmapPaint() {}

Paint* BitmapPaint::AsPaint(Kind kind)
{
    return kBitmap == kind ? this : nullptr;
}

void BitmapPaint::GetTransform(Transform& transform) const
{
    // Overwrites the caller's transform with a copy of the texture transform, rather than
    // combining the two as CameraPaint does.
    transform = fTransform;
}

const MLuaUserdataAdapter* BitmapPaint::GetObjectAdapter() const
{
    return sAdapter;
}

PlatformBitmap* BitmapPaint::GetBitmap() const
{
    const SharedPtr<TextureResource>& resource = GetTextureResource();
    // Null when the paint has no resource or the resource has no bitmap. BitmapMask::HitTest and
    // GradientPaint's pixel access depend on this.
    return resource.NotNull() ? resource->GetBitmap() : nullptr;
}

void BitmapPaint::SetTextureTransformProperty(int index, Real value)
{
    fTransform.SetProperty(index, value);
    // The bit is raised even when SetProperty keeps the old value (a near-zero scale or a change
    // below 2^-23), so the object may rebuild unchanged texture coordinates.
    Invalidate(kTextureTransformFlag);
}

} // namespace Kel
