// Pixel operations of the host's 2D drawing, as a bitmap context applies
// them when an image is drawn into it: premultiplication, grey conversion,
// quarter turns and mirrors, and smooth downscaling.
#ifndef KEL_PLATFORM_IOS_KIT_KITPIXELOPS_H
#define KEL_PLATFORM_IOS_KIT_KITPIXELOPS_H

#include <cstddef>
#include <cstdint>

namespace Kel {

namespace KitPixelOps {

// A quarter turn or mirror, as the map from a destination pixel to the
// source pixel it copies: exchange x and y first (the destination is then
// the source's size transposed), then mirror the source x, the source y.
struct Turn
{
    bool swap;
    bool flipX;
    bool flipY;

    bool IsIdentity() const { return !swap && !flipX && !flipY; }
};

// The turn that shows a stored image upright for an EXIF orientation
// (1 to 8; anything else: none).
Turn TurnForExifOrientation(int orientation);

// The turn that applies first, then second.
Turn Compose(Turn first, Turn second);

// dst gets src turned; dst is (swap ? height x width : width x height).
void Apply(Turn turn, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
           uint8_t* dst);

// Straight RGBA to premultiplied, rounding to nearest.
void Premultiply(uint8_t* rgba, size_t pixelCount);

// Premultiplied RGBA back to straight, rounding to nearest (a colour above
// its alpha, which a damaged file may hold, saturates).
void Unpremultiply(uint8_t* rgba, size_t pixelCount);

// RGBA drawn over black into one grey channel (luma of the premultiplied
// colour).
void GreyOverBlack(const uint8_t* rgba, size_t pixelCount, uint8_t* grey);

// Paints an opaque colour (R G B) onto straight RGBA through a grey
// coverage canvas of the same pixel count, as text drawn in that colour.
void PaintThroughCoverage(uint8_t* rgba, const uint8_t* coverage, size_t pixelCount, const uint8_t colour[3]);

// Area-averaging resample of src into dst; channels 1 to 4.
void Resample(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t channels,
              uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight);

} // namespace KitPixelOps

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITPIXELOPS_H
