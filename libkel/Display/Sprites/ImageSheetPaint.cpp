/*
 * Implements the bitmap paint that draws one frame of an image sheet. The constructor passes the
 * sheet's texture to BitmapPaint and keeps a counted reference to the sheet. SetFrame stores the
 * index and invalidates the texture transform; then UpdateTextureCoords maps each coordinate
 * through the selected frame's rectangle.
 */
#include "Display/Sprites/ImageSheetPaint.h"

namespace Kel
{

namespace
{

// One adapter shared by every image-sheet paint; null until SetAdapter is called.
const MLuaUserdataAdapter* sAdapter = nullptr;

SharedPtr<TextureResource> TextureOf(const ImageSheet::Ref& sheet)
{
    // An empty reference gives the bitmap paint a null texture.
    return sheet.NotNull() ? sheet->GetTexture() : SharedPtr<TextureResource>();
}

} // namespace

void ImageSheetPaint::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

const MLuaUserdataAdapter* ImageSheetPaint::GetObjectAdapter() const
{
    return sAdapter;
}

ImageSheetPaint* ImageSheetPaint::New(const ImageSheet::Ref& sheet)
{
    // Frame -1 makes GetFrameData null until a frame is set.
    return new ImageSheetPaint(sheet, -1);
}

ImageSheetPaint* ImageSheetPaint::NewBitmap(const ImageSheet::Ref& sheet, int32_t frame)
{
    const int32_t count = sheet.NotNull() ? sheet->GetNumFrames() : 0;
    // Example: with 4 frames, 9 becomes 3 and -2 becomes 0; with none, count - 1 is -1, so the
    // next line lifts it to 0.
    int32_t f = frame < count ? frame : count - 1;
    f = f > 0 ? f : 0;
    return new ImageSheetPaint(sheet, f);
}

ImageSheetPaint::ImageSheetPaint(const ImageSheet::Ref& sheet, int32_t frame)
:   BitmapPaint(TextureOf(sheet)),
    fSheet(sheet),
    fFrame(frame)
{
    SetKind(kImageSheet);
}

ImageSheetPaint::~ImageSheetPaint()
{
    // The sheet reference goes first, then the bitmap paint drops its own
    // texture reference.
    fSheet = ImageSheet::Ref();
}

Paint* ImageSheetPaint::AsPaint(Kind kind)
{
    if (kImageSheet == kind)
    {
        return this;
    }
    return BitmapPaint::AsPaint(kind);
}

void ImageSheetPaint::SetFrame(int32_t index)
{
    fFrame = index;
    Invalidate(kTextureTransformFlag); // the path regenerates its coordinates
}

const ImageFrame* ImageSheetPaint::GetFrameData() const
{
    return fSheet.NotNull() ? fSheet->GetFrame(fFrame) : nullptr;
}

void ImageSheetPaint::UpdateTextureCoords(Array<Point>& texCoords) const
{
    const ImageFrame* frame = GetFrameData();
    if (!frame)
    {
        return;
    }
    Point* p = texCoords.WriteAccess();
    // Each coordinate is taken as 0..1 over the frame and rewritten in place.
    for (int32_t i = 0, n = texCoords.Length(); i < n; ++i)
    {
        frame->MapTextureCoordinate(p[i].x, p[i].y);
    }
}

} // namespace Kel
