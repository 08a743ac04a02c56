// Kel::BitmapPaint: a paint that draws an image, a platform bitmap or a
// rendered text through its texture resource (kind 1), with a texture
// transform of its own (x, y, scaleX, scaleY, rotation of the picture
// inside the object).
#ifndef KEL_DISPLAY_PAINTS_BITMAPPAINT_H
#define KEL_DISPLAY_PAINTS_BITMAPPAINT_H

#include "Display/Objects/Transform.h"
#include "Display/Paints/Paint.h"

namespace Kel {

class PlatformBitmap;
class PlatformFont;
class Runtime;
class TextureFactory;

class BitmapPaint : public Paint
{
public:
    typedef Paint Super;

    // The Lua adapter of bitmap paints, installed by the graphics library.
    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // An image file through the display's texture factory. Null for a
    // missing file and for a file already loaded as a mask; a file that
    // holds no image gives a paint over a texture without pixels.
    static BitmapPaint* NewBitmap(Runtime& runtime, const char* name, int baseDirectory,
                                  uint32_t flags);
    // The same lookup for a mask image; with isMask only a one-channel
    // bitmap is accepted.
    static BitmapPaint* NewMask(Runtime& runtime, const char* name, int baseDirectory,
                                uint32_t flags, bool isMask);
    // Takes ownership of the bitmap (plugins' and picked images).
    static BitmapPaint* NewBitmapFromPlatformBitmap(TextureFactory& factory, PlatformBitmap* bitmap,
                                                    bool cache);
    // Rendered text; never cached.
    static BitmapPaint* NewTextBitmap(Runtime& runtime, const char* text, const PlatformFont& font,
                                      const char* alignment, float& baselineOffset, float width,
                                      float height);

public:
    explicit BitmapPaint(const SharedPtr<TextureResource>& texture);
    ~BitmapPaint() override;

public:
    Paint* AsPaint(Kind kind) override;
    void GetTransform(Transform& transform) const override;
    const MLuaUserdataAdapter* GetObjectAdapter() const override;
    PlatformBitmap* GetBitmap() const override;

public:
    const Transform& GetTextureTransform() const { return fTransform; }
    // One property of the texture transform (Transform::Property); the
    // object regenerates its texture coordinates.
    void SetTextureTransformProperty(int index, Real value);

protected:
    Transform& TextureTransform() { return fTransform; }

private:
    Transform fTransform;
};

} // namespace Kel

#endif // KEL_DISPLAY_PAINTS_BITMAPPAINT_H
