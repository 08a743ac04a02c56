// Kel::AppleImageFileBitmap: the pixels of an image file, decoded only when
// the texture asks for them and dropped again after upload, so that between
// uploads the bitmap holds only the compressed file.
//
// Images larger than the screen (or, with kIsFullResolution, than the
// largest texture) are scaled down while decoding. The file's EXIF
// orientation becomes the bitmap's orientation; with kIsBitsUpright the
// pixels are turned upright while decoding instead. Mirrored EXIF
// orientations are mirrored while decoding in both cases, so what shows is
// what the file means to show.
//
// Pixels: premultiplied RGBA (format kImageRGBA), or one grey byte per
// pixel for masks (the image drawn over black).
#ifndef KEL_PLATFORM_IOS_APPLEIMAGEFILEBITMAP_H
#define KEL_PLATFORM_IOS_APPLEIMAGEFILEBITMAP_H

#include "platform/ios/AppleBitmap.h"

#include <memory>

namespace Kel {

class KitImage;

class AppleImageFileBitmap : public AppleBitmap
{
public:
    typedef AppleBitmap Super;

public:
    // The bitmap's orientation for an EXIF orientation value.
    static Orientation OrientationForExif(int exifOrientation);

public:
    // A file that cannot be read as an image gives a bitmap without image:
    // size 0 x 0 and no pixels.
    AppleImageFileBitmap(const char* path, bool isMask);

protected:
    // exifOrientation says how to show the image; orientation is what the
    // bitmap reports (the turn the texture layer applies).
    AppleImageFileBitmap(std::shared_ptr<KitImage> image, Orientation orientation, int exifOrientation,
                         bool isMask);

public:
    const uint8_t* GetBits(Kel_Allocator* allocator) override;
    uint32_t Width() const override;
    uint32_t Height() const override;
    Format GetFormat() const override;
    uint32_t UprightWidth() const override;
    uint32_t UprightHeight() const override;
    bool WasScaled() const override;
    float GetScale() const override;
    bool IsProperty(uint32_t mask) const override;
    void SetProperty(uint32_t mask, bool on) override;
    Orientation GetOrientation() const override;

public:
    bool HasImage() const { return nullptr != fImage; }

private:
    void InitializeScale();
    uint32_t Scaled(uint32_t length) const;
    bool IsQuarterTurned() const;

private:
    std::shared_ptr<KitImage> fImage;
    float fScale; // -1: used at its own size
    Orientation fOrientation;
    uint8_t fProperties;
    bool fIsMask;
    int fExifOrientation;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEIMAGEFILEBITMAP_H
