// One numbered frame of an image sheet: where it sits in the sheet (sheet
// units), how sheet units map to texture pixels, the texture rectangle it
// samples, and, for a trimmed frame, the size of the untrimmed source image
// and where the packed part's centre sits relative to the source's centre.
// Frames never change once the sheet has read its options.
#ifndef KEL_DISPLAY_IMAGE_FRAME_H
#define KEL_DISPLAY_IMAGE_FRAME_H

#include "Core/Rect.h"
#include "Core/Real.h"

#include <cstdint>

namespace Kel
{

class ImageSheet;

class ImageFrame
{
public:
    // inset: sample half a texel inside the frame's edges so that linear
    // filtering never picks up a neighbouring frame.
    ImageFrame(ImageSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height,
               float scaleX, float scaleY, bool inset);

    ImageFrame(const ImageFrame&) = delete;
    ImageFrame& operator=(const ImageFrame&) = delete;

    // Records the untrimmed source rectangle; nothing when the frame is not
    // smaller than the source.
    void SetTrim(int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight);

    // (u, v) in 0..1 over the frame to the texture's coordinates.
    void MapTextureCoordinate(Real& u, Real& v) const;

    ImageSheet& GetSheet() const { return fSheet; }
    int32_t GetX() const { return fX; }
    int32_t GetY() const { return fY; }
    int32_t GetWidth() const { return fWidth; }
    int32_t GetHeight() const { return fHeight; }
    float GetScaleX() const { return fScaleX; }
    float GetScaleY() const { return fScaleY; }
    int32_t GetSourceWidth() const { return fSourceWidth; }
    int32_t GetSourceHeight() const { return fSourceHeight; }
    float GetOffsetX() const { return fOffsetX; }
    float GetOffsetY() const { return fOffsetY; }
    // (uMin, vMin) in xMin, yMin and (uMax, vMax) in xMax, yMax.
    const Rect& GetTextureRect() const { return fTextureRect; }
    bool IsTrimmed() const { return fTrimmed; }

private:
    ImageSheet& fSheet;
    int32_t fX;
    int32_t fY;
    int32_t fWidth;
    int32_t fHeight;
    float fScaleX;
    float fScaleY;
    int32_t fSourceWidth;
    int32_t fSourceHeight;
    float fOffsetX;
    float fOffsetY;
    Rect fTextureRect;
    bool fTrimmed;
};

} // namespace Kel

#endif
