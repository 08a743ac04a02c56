// Kel::BitmapMask: the image mask of a display object or container. The
// mask image is a one-channel bitmap (coverage) drawn through a bitmap
// paint; the mask has its own transform relative to its object (maskX,
// maskY, maskRotation, maskScaleX, maskScaleY) and a size in content units
// that defaults to the image's size in pixels.
#ifndef KEL_DISPLAY_PAINTS_BITMAPMASK_H
#define KEL_DISPLAY_PAINTS_BITMAPMASK_H

#include "Core/Real.h"
#include "Core/Rect.h"
#include "Display/Objects/Transform.h"

namespace Kel {

class BitmapPaint;
class Runtime;

class BitmapMask
{
public:
    // The mask image of a file (object:setMask); null when the file is
    // missing or holds colour that was loaded as an image before.
    static BitmapMask* Create(Runtime& runtime, const char* name, int baseDirectory);

public:
    // Takes ownership of the paint. A width or height not above 0 means
    // the texture's size.
    explicit BitmapMask(BitmapPaint* paint);
    BitmapMask(BitmapPaint* paint, Real width, Real height);
    ~BitmapMask();

    BitmapMask(const BitmapMask&) = delete;
    BitmapMask& operator=(const BitmapMask&) = delete;

public:
    BitmapPaint* GetPaint() const { return fPaint; }
    Transform& GetTransform() { return fTransform; }
    const Transform& GetTransform() const { return fTransform; }

    // Both stored sides when both are above 0, else the texture's size in
    // pixels.
    void GetSize(Real& width, Real& height) const;
    // The mask's rectangle (centred) through the mask transform.
    void GetSelfBounds(Rect& rect);
    // Each side that is 0 or more replaces the stored one.
    void SetSize(Real width, Real height);

    // Whether the mask image covers the pixel (x, y); false outside it and
    // without a one-channel bitmap.
    bool HitTest(int x, int y) const;

private:
    BitmapPaint* fPaint;
    Transform fTransform;
    Real fWidth;
    Real fHeight;
};

} // namespace Kel

#endif // KEL_DISPLAY_PAINTS_BITMAPMASK_H
