#include "Display/Sprites/ImageFrame.h"

#include "Display/Sprites/ImageSheet.h"

#include <cmath>

namespace Kel
{

namespace
{

float SnapToOne(float scale)
{
    return std::fabs(scale - 1.0f) <= kRealEpsilon ? 1.0f : scale;
}

} // namespace

ImageFrame::ImageFrame(ImageSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height,
                       float scaleX, float scaleY, bool inset)
:   fSheet(sheet),
    fX(x),
    fY(y),
    fWidth(width),
    fHeight(height),
    fScaleX(SnapToOne(scaleX)),
    fScaleY(SnapToOne(scaleY)),
    fSourceWidth(width),
    fSourceHeight(height),
    fOffsetX(0),
    fOffsetY(0),
    fTextureRect(),
    fTrimmed(false)
{
    const float tw = (float)sheet.GetTextureWidth();
    const float th = (float)sheet.GetTextureHeight();
    // A texture without pixels has no coordinates to give; keep the frame
    // at the origin instead of dividing by zero.
    const float invW = tw > 0 ? 1.0f / tw : 0.0f;
    const float invH = th > 0 ? 1.0f / th : 0.0f;
    const float px = fScaleX * (float)x;
    const float py = fScaleY * (float)y;
    fTextureRect.xMin = px * invW;
    fTextureRect.yMin = py * invH;
    fTextureRect.xMax = (px + fScaleX * (float)width) * invW;
    fTextureRect.yMax = (py + fScaleY * (float)height) * invH;

    if (inset && tw >= 1 && th >= 1)
    {
        const float du = 0.5f / tw;
        const float dv = 0.5f / th;
        fTextureRect.xMin += du;
        fTextureRect.xMax -= du;
        fTextureRect.yMin += dv;
        fTextureRect.yMax -= dv;
    }
}

void ImageFrame::SetTrim(int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight)
{
    if (fWidth >= sourceWidth && fHeight >= sourceHeight)
    {
        return;
    }
    fSourceWidth = sourceWidth;
    fSourceHeight = sourceHeight;
    // Arithmetic shifts: halves round toward minus infinity, so a frame
    // trimmed by one pixel more on one side is off by one pixel, not zero.
    // The difference is taken in 64 bits so extreme sizes cannot overflow.
    const int64_t halfW = (int64_t(fWidth) - int64_t(sourceWidth)) >> 1;
    const int64_t halfH = (int64_t(fHeight) - int64_t(sourceHeight)) >> 1;
    fOffsetX = (float)(int64_t(sourceX) + halfW);
    fOffsetY = (float)(int64_t(sourceY) + halfH);
    fTrimmed = !IsRealZero(fOffsetX) || !IsRealZero(fOffsetY);
}

void ImageFrame::MapTextureCoordinate(Real& u, Real& v) const
{
    u = fTextureRect.xMin + (fTextureRect.xMax - fTextureRect.xMin) * u;
    v = fTextureRect.yMin + (fTextureRect.yMax - fTextureRect.yMin) * v;
}

} // namespace Kel
