// The paint that shows one frame of an image sheet: the sheet's texture with
// texture coordinates remapped into the selected frame's rectangle.
//
// Holds a counted reference to its sheet, so the sheet (and through it the
// texture) lives as long as the paint. A frame index outside the sheet's
// frames selects nothing: coordinates stay as they are.
#ifndef KEL_DISPLAY_IMAGE_SHEET_PAINT_H
#define KEL_DISPLAY_IMAGE_SHEET_PAINT_H

#include "Array.h"
#include "Display/ImageSheet.h"
#include "Point.h"

#include <cstdint>

namespace Kel
{

class ImageSheetPaint
{
public:
    enum { kImageSheetKind = 2 };

    // No frame selected (sprites select theirs).
    static ImageSheetPaint* New(const ImageSheet::Ref& sheet);
    // The frame clamped into the sheet's frames (0 for a sheet without any).
    static ImageSheetPaint* NewBitmap(const ImageSheet::Ref& sheet, int32_t frame);

    ImageSheetPaint(const ImageSheet::Ref& sheet, int32_t frame);
    virtual ~ImageSheetPaint();

    ImageSheetPaint(const ImageSheetPaint&) = delete;
    ImageSheetPaint& operator=(const ImageSheetPaint&) = delete;

    int32_t GetKind() const { return kImageSheetKind; }
    const ImageSheet::Ref& GetSheet() const { return fSheet; }
    int32_t GetNumFrames() const { return fSheet.NotNull() ? fSheet->GetNumFrames() : 0; }
    int32_t GetFrame() const { return fFrame; }
    // Stored as given; callers clamp.
    void SetFrame(int32_t index);
    // Null when no frame of the sheet is selected.
    const ImageFrame* GetFrameData() const;

    // (u, v) over 0..1 to the selected frame's texture area.
    void UpdateTextureCoords(Array<Point>& coordinates) const;

    // Rises with every change of the selected frame; whoever caches texture
    // coordinates compares it.
    uint32_t GetChangeCount() const { return fChangeCount; }

private:
    ImageSheet::Ref fSheet;
    int32_t fFrame;
    uint32_t fChangeCount;
};

} // namespace Kel

#endif
