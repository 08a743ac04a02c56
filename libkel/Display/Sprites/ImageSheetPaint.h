// The paint that shows one frame of an image sheet: the sheet's texture with
// texture coordinates remapped into the selected frame's rectangle.
//
// Holds a counted reference to its sheet, so the sheet (and through it the
// texture) lives as long as the paint. A frame index outside the sheet's
// frames selects nothing: coordinates stay as they are.
#ifndef KEL_DISPLAY_IMAGE_SHEET_PAINT_H
#define KEL_DISPLAY_IMAGE_SHEET_PAINT_H

#include "Display/Paints/BitmapPaint.h"
#include "Display/Sprites/ImageSheet.h"

#include <cstdint>

namespace Kel
{

class ImageSheetPaint : public BitmapPaint
{
public:
    // The Lua adapter of image-sheet paints, installed by the display library.
    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // No frame selected (sprites select theirs).
    static ImageSheetPaint* New(const ImageSheet::Ref& sheet);
    // The frame clamped into the sheet's frames (0 for a sheet without any).
    static ImageSheetPaint* NewBitmap(const ImageSheet::Ref& sheet, int32_t frame);

    ImageSheetPaint(const ImageSheet::Ref& sheet, int32_t frame);
    ~ImageSheetPaint() override;

    // Answers for image-sheet frames, and otherwise as a bitmap paint.
    Paint* AsPaint(Kind kind) override;
    const MLuaUserdataAdapter* GetObjectAdapter() const override;
    void UpdateTextureCoords(Array<Point>& texCoords) const override;

    const ImageSheet::Ref& GetSheet() const { return fSheet; }
    int32_t GetNumFrames() const { return fSheet.NotNull() ? fSheet->GetNumFrames() : 0; }
    int32_t GetFrame() const { return fFrame; }
    // Stored as given; callers clamp.
    void SetFrame(int32_t index);
    // Null when no frame of the sheet is selected.
    const ImageFrame* GetFrameData() const;

private:
    ImageSheet::Ref fSheet;
    int32_t fFrame;
};

} // namespace Kel

#endif
