/*
 * Builds image sheet paints and maps texture coordinates into the selected frame's area of the
 * sheet.
 */
#include "Display/ImageSheetPaint.h"

namespace Kel
{

ImageSheetPaint* ImageSheetPaint::New(const ImageSheet::Ref& sheet)
{
    return new ImageSheetPaint(sheet, -1);
}

ImageSheetPaint* ImageSheetPaint::NewBitmap(const ImageSheet::Ref& sheet, int32_t frame)
{
    const int32_t count = sheet.NotNull() ? sheet->GetNumFrames() : 0;
    // The frame is clamped from above, then from below: with 5 frames, 7 gives 4 and -2 gives 0;
    // with no frames, -1 gives 0.
    int32_t f = frame < count ? frame : count - 1;
    f = f > 0 ? f : 0;
    return new ImageSheetPaint(sheet, f);
}

ImageSheetPaint::ImageSheetPaint(const ImageSheet::Ref& sheet, int32_t frame)
:   fSheet(sheet),
    fFrame(frame),
    fChangeCount(0)
{
}

ImageSheetPaint::~ImageSheetPaint()
{
}

void ImageSheetPaint::SetFrame(int32_t index)
{
    fFrame = index;
    // The count rises even when the index is unchanged, so any set forces cached coordinates to be
    // remapped.
    ++fChangeCount;
}

const ImageFrame* ImageSheetPaint::GetFrameData() const
{
    return fSheet.NotNull() ? fSheet->GetFrame(fFrame) : nullptr;
}

void ImageSheetPaint::UpdateTextureCoords(Array<Point>& coordinates) const
{
    const ImageFrame* frame = GetFrameData();
    // With no frame data the coordinates are left as given.
    if (!frame)
    {
        return;
    }
    Point* p = coordinates.WriteAccess();
    for (int32_t i = 0, n = coordinates.Length(); i < n; ++i)
    {
        frame->MapTextureCoordinate(p[i].x, p[i].y);
    }
}

} // namespace Kel
