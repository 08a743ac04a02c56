/*
 * Decodes an image file into a bitmap whose pixels are turned upright by EXIF, optionally stored
 * turned to the bitmap's orientation, and shrunk to fit a texture limit. InitializeScale picks a
 * scale factor from the screen size and the maximum texture size. Width, Height and the upright
 * sizes report sides with that scale applied. GetBits decodes once, premultiplies or makes a grey
 * mask, turns, resamples to Width×Height and caches the result. SetProperty frees the cache
 * whenever a change alters the size or the upright flag, so the next GetBits decodes again.
 */
#include "platform/ios/AppleImageFileBitmap.h"

#include "Core/IntegerMath.h"
#include "Core/Log.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitPixelOps.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Kel {

namespace {

// The turn that takes upright pixels back to where a bitmap of this
// orientation keeps them (the inverse of its upright rotation).
KitPixelOps::Turn TurnFromUpright(PlatformBitmap::Orientation orientation)
{
    // Only three orientations need a turn back; portrait and every other value keep upright pixels
    // as they are.
    switch (orientation)
    {
    case DeviceOrientation::kUnknown: // shown turned clockwise: store turned counter-clockwise
        return KitPixelOps::TurnForExifOrientation(8);
    case DeviceOrientation::kLandscapeRight:
        return KitPixelOps::TurnForExifOrientation(6);
    case DeviceOrientation::kPortraitUpsideDown:
        return KitPixelOps::TurnForExifOrientation(3);
    default:
        return KitPixelOps::TurnForExifOrientation(1);
    }
}

} // anonymous namespace

// EXIF values pair up: 3 and 4 give upside down, 5 and 6 give kUnknown, 7 and 8 give landscape
// right, and 1, 2 or anything else give portrait.
PlatformBitmap::Orientation AppleImageFileBitmap::OrientationForExif(int exifOrientation)
{
    switch (exifOrientation)
    {
    case 3:
    case 4:
        return DeviceOrientation::kPortraitUpsideDown;
    case 5:
    case 6:
        return DeviceOrientation::kUnknown;
    case 7:
    case 8:
        return DeviceOrientation::kLandscapeRight;
    default:
        return DeviceOrientation::kPortrait;
    }
}

// A file that fails to load leaves fImage null; every size is then 0 and GetBits returns null.
AppleImageFileBitmap::AppleImageFileBitmap(const char* path, bool isMask)
    : Super(),
      fImage(KitImage::CreateWithContentsOfFile(path)),
      fScale(-1.f),
      fOrientation(DeviceOrientation::kPortrait),
      fProperties(kIsPremultiplied),
      fIsMask(isMask),
      fExifOrientation(1)
{
    if (fImage)
    {
        fExifOrientation = fImage->ExifOrientation();
        fOrientation = OrientationForExif(fExifOrientation);
    }
    InitializeScale();
}

AppleImageFileBitmap::AppleImageFileBitmap(std::shared_ptr<KitImage> image, Orientation orientation,
                                           int exifOrientation, bool isMask)
    : Super(),
      fImage(std::move(image)),
      fScale(-1.f),
      fOrientation(orientation),
      fProperties(kIsPremultiplied),
      fIsMask(isMask),
      fExifOrientation(exifOrientation)
{
    InitializeScale();
}

void AppleImageFileBitmap::InitializeScale()
{
    // -1 means no scaling; every reader treats any value of 0 or less that way.
    fScale = -1.f;
    if (!fImage)
    {
        return;
    }

    const long w = fImage->Width();
    const long h = fImage->Height();
    const long maxSize = (long)HostStandIn::GetMaxTextureSize();

    long boxWidth = w;
    long boxHeight = h;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    HostStandIn::GetMainScreenPixelSize(screenWidth, screenHeight);
    // The box starts as the image itself and becomes the screen size, rounded by NextPowerOf2,
    // when that size is known.
    if (screenWidth > 0 && screenHeight > 0)
    {
        boxWidth = NextPowerOf2((uint32_t)screenWidth);
        boxHeight = NextPowerOf2((uint32_t)screenHeight);
    }

    // Full resolution keeps the image unscaled unless a side exceeds the texture limit; then the
    // image is fitted into a square of that limit.
    if (IsProperty(kIsFullResolution))
    {
        if (w <= maxSize && h <= maxSize)
        {
            return;
        }
        Kel_Log("WARNING: Image size (%ld,%ld) exceeds max texture dimension (%ld). Image will be resized to fit.\n",
                w, h, maxSize);
        boxWidth = maxSize;
        boxHeight = maxSize;
    }
    else
    {
        // Otherwise the screen box is used, each side capped at the texture limit.
        boxWidth = std::min(boxWidth, maxSize);
        boxHeight = std::min(boxHeight, maxSize);
    }

    // Lay the box the way the image lies; squares count as upright.
    if ((w > h) != (boxWidth > boxHeight))
    {
        // E.g. a 3000×2000 image with a 1024×2048 box gets the box as 2048×1024.
        std::swap(boxWidth, boxHeight);
    }

    // An image that already fits keeps scale -1.
    if (w <= boxWidth && h <= boxHeight)
    {
        return;
    }
    // The tighter ratio keeps the aspect: 3000×2000 in 2048×1024 gives min(0.683, 0.512) = 0.512.
    fScale = std::min((float)boxWidth / (float)w, (float)boxHeight / (float)h);
}

uint32_t AppleImageFileBitmap::Scaled(uint32_t length) const
{
    // Without a scale, or for a zero length, the length passes through unchanged.
    if (fScale <= 0.f || 0 == length)
    {
        return length;
    }
    // In float, as the decoder sizes its context; never below one pixel.
    uint32_t scaled = (uint32_t)((float)length * fScale);
    // E.g. 3000 at 0.512 gives 1536.
    return scaled > 0 ? scaled : 1;
}

bool AppleImageFileBitmap::IsQuarterTurned() const
{
    // Any angle other than 0 or ±180 degrees swaps width and height.
    int angle = RotationBetween(fOrientation, DeviceOrientation::kPortrait);
    return 0 != angle && 180 != angle && -180 != angle;
}

const uint8_t* AppleImageFileBitmap::GetBits(Kel_Allocator*)
{
    // Pixels are cached until freed, and a missing image gives null on every call.
    if (fBits || !fImage)
    {
        return fBits;
    }

    const uint32_t imageWidth = fImage->Width();
    const uint32_t imageHeight = fImage->Height();
    const size_t pixelCount = (size_t)imageWidth * imageHeight;
    const uint32_t channels = fIsMask ? 1 : 4;

    // Always four bytes per pixel for the decoder, even for a mask, whose later steps read one
    // byte per pixel. calloc zeroes whatever decoding leaves out.
    uint8_t* pixels = (uint8_t*)calloc(pixelCount, 4);
    if (!pixels)
    {
        return nullptr;
    }
    // A file damaged past its header still shows what could be decoded.
    fImage->DecodeRGBA(pixels);
    if (fIsMask)
    {
        KitPixelOps::GreyOverBlack(pixels, pixelCount, pixels);
    }
    else
    {
        KitPixelOps::Premultiply(pixels, pixelCount);
    }

    // The EXIF turn makes the pixels upright. Without kIsBitsUpright, a second turn takes them
    // back to the bitmap's orientation, and Compose joins both into one pass.
    KitPixelOps::Turn turn = KitPixelOps::TurnForExifOrientation(fExifOrientation);
    if (!IsProperty(kIsBitsUpright))
    {
        turn = KitPixelOps::Compose(turn, TurnFromUpright(fOrientation));
    }
    // A quarter turn swaps the sides, e.g. 2000×3000 becomes 3000×2000.
    uint32_t turnedWidth = turn.swap ? imageHeight : imageWidth;
    uint32_t turnedHeight = turn.swap ? imageWidth : imageHeight;
    if (!turn.IsIdentity())
    {
        // The same byte count as the source, since a turn only moves pixels.
        uint8_t* turned = (uint8_t*)malloc(pixelCount * channels);
        if (!turned)
        {
            free(pixels);
            return nullptr;
        }
        KitPixelOps::Apply(turn, pixels, imageWidth, imageHeight, channels, turned);
        free(pixels);
        pixels = turned;
    }

    const uint32_t width = Width();
    const uint32_t height = Height();
    // Resampled only when the scaled size differs, e.g. 3000×2000 at 0.512 becomes 1536×1024.
    if (width != turnedWidth || height != turnedHeight)
    {
        uint8_t* scaled = (uint8_t*)calloc((size_t)width * height, channels);
        if (!scaled)
        {
            free(pixels);
            return nullptr;
        }
        KitPixelOps::Resample(pixels, turnedWidth, turnedHeight, channels, scaled, width, height);
        free(pixels);
        pixels = scaled;
    }
    fBits = pixels;
    return fBits;
}

uint32_t AppleImageFileBitmap::Width() const
{
    // With upright bits the upright sizes apply; otherwise the stored image's own sides are used,
    // scaled.
    if (IsProperty(kIsBitsUpright))
    {
        return UprightWidth();
    }
    return fImage ? Scaled(fImage->Width()) : 0;
}

uint32_t AppleImageFileBitmap::Height() const
{
    if (IsProperty(kIsBitsUpright))
    {
        return UprightHeight();
    }
    return fImage ? Scaled(fImage->Height()) : 0;
}

PlatformBitmap::Format AppleImageFileBitmap::GetFormat() const
{
    return fIsMask ? kMask : kImageRGBA;
}

uint32_t AppleImageFileBitmap::UprightWidth() const
{
    if (!fImage)
    {
        return 0;
    }
    // The sides swap for quarter-turned orientations before scaling.
    return Scaled(IsQuarterTurned() ? fImage->Height() : fImage->Width());
}

uint32_t AppleImageFileBitmap::UprightHeight() const
{
    if (!fImage)
    {
        return 0;
    }
    return Scaled(IsQuarterTurned() ? fImage->Width() : fImage->Height());
}

bool AppleImageFileBitmap::WasScaled() const
{
    return fScale > 0.f;
}

float AppleImageFileBitmap::GetScale() const
{
    // Gives 1 when unscaled, so callers can multiply without checking WasScaled.
    return fScale > 0.f ? fScale : 1.f;
}

bool AppleImageFileBitmap::IsProperty(uint32_t mask) const
{
    return 0 != (fProperties & mask);
}

void AppleImageFileBitmap::SetProperty(uint32_t mask, bool on)
{
    mask &= ~(uint32_t)kIsPremultiplied; // the decoder always premultiplies
    // The sizes before the change, to compare against the sizes after it.
    const uint32_t width = Width();
    const uint32_t height = Height();
    const uint8_t previous = fProperties;
    if (on)
    {
        fProperties |= (uint8_t)mask;
    }
    else
    {
        fProperties &= (uint8_t)~mask;
    }
    // Only the full-resolution flag changes the scale, so only it recomputes the scale.
    if (mask & kIsFullResolution)
    {
        InitializeScale();
    }
    // Pixels decoded for another size or layout would no longer match.
    if (width != Width() || height != Height() || ((previous ^ fProperties) & kIsBitsUpright))
    {
        FreeBits();
    }
}

PlatformBitmap::Orientation AppleImageFileBitmap::GetOrientation() const
{
    return fOrientation;
}

} // namespace Kel
