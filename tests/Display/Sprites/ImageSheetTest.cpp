// Image sheets read from option tables as a game writes them: grids with and
// without borders, sheet content sizes, frame lists with trimmed frames,
// the older sprite-sheet records, option errors, and the paint that shows
// one frame.
#include "SheetReader.h"

#include "Display/Sprites/ImageSheetPaint.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace KelTest;
using Kel::Test::HeadlessGame;
using Kel::ImageFrame;
using Kel::ImageSheet;
using Kel::ImageSheetPaint;

namespace {

// Collects the x and y of each frame in frame order; the list is compared as a whole, so both
// order and count matter.
std::vector<std::pair<int, int>> Origins(const ImageSheet& sheet)
{
    std::vector<std::pair<int, int>> origins;
    for (int32_t i = 0; i < sheet.GetNumFrames(); ++i)
    {
        origins.emplace_back(sheet.GetFrame(i)->GetX(), sheet.GetFrame(i)->GetY());
    }
    return origins;
}

TEST(ImageSheet, GridFramesFillRowsLeftToRightAndSkipTheirBorders)
{
    struct Case
    {
        int texture;
        const char* options;
        std::vector<std::pair<int, int>> origins;
    };
    // A border lies around each frame, so the step is width + 2 × border. With width 32 and border
    // 2 the origins are 2 and 38, and 38 + 32 + 2 = 72 fills the texture. In the third case, 3
    // frames of width 20 fit in one 64-wide row.
    const Case cases[] = {
        { 64, "numFrames = 4, width = 32, height = 32, border = 0",
          { { 0, 0 }, { 32, 0 }, { 0, 32 }, { 32, 32 } } },
        { 72, "numFrames = 4, width = 32, height = 32, border = 2",
          { { 2, 2 }, { 38, 2 }, { 2, 38 }, { 38, 38 } } },
        { 64, "numFrames = 3, width = 20, height = 30",
          { { 0, 0 }, { 20, 0 }, { 40, 0 } } },
        // A negative border counts as none.
        { 64, "numFrames = 2, width = 32, height = 64, border = -5",
          { { 0, 0 }, { 32, 0 } } },
    };
    for (const Case& c : cases)
    {
        HeadlessGame f;
        StartSheetGame(f);
        const std::string size = std::to_string(c.texture);
        // Try returns the Lua error text, which is empty on success.
        ASSERT_EQ("", f.Try("sheet = newSheet(" + size + ", " + size + ", {" + c.options + "})"));
        ImageSheet::Ref sheet = SheetOf(f);
        ASSERT_TRUE(sheet.NotNull());
        EXPECT_EQ(c.origins, Origins(*sheet.Get())) << c.options;
        const ImageFrame* last = sheet->GetFrame(sheet->GetNumFrames() - 1);
        const Kel::Rect& uv = last->GetTextureRect();
        // A texture coordinate is the pixel position over the texture size, e.g. 38 / 72 for the
        // last frame of the bordered case.
        EXPECT_FLOAT_EQ(float(last->GetX()) / c.texture, uv.xMin) << c.options;
        EXPECT_FLOAT_EQ(float(last->GetX() + last->GetWidth()) / c.texture, uv.xMax) << c.options;
        EXPECT_FALSE(last->IsTrimmed());
    }
}

TEST(ImageSheet, OptionErrorsAreLuaErrorsAndReturnNoSheet)
{
    struct Case
    {
        int texture;
        const char* options;
        const char* message;
    };
    // A fifth 32-pixel frame fits neither in 64 nor in 72 with border 2. A width of 0, a width
    // above the texture's 64, or a width that is not a number is rejected. Every element of frames
    // or spriteSheetFrames must be a table.
    const Case cases[] = {
        { 64, "numFrames = 5, width = 32, height = 32, border = 0",
          "Incorrect number of frames (w,h) = (32,32) with border (0) in texture (w,h) = (64,64). Failed after frame 5 out of 5." },
        { 72, "numFrames = 5, width = 32, height = 32, border = 2",
          "Incorrect number of frames (w,h) = (32,32) with border (2) in texture (w,h) = (72,72). Failed after frame 5 out of 5." },
        { 64, "numFrames = 1, width = 0, height = 32",
          "for single frame size, 'options' table must contain valid 'width' and 'height' values" },
        { 64, "numFrames = 1, width = 65, height = 32",
          "for single frame size, 'options' table must contain valid 'width' and 'height' values" },
        { 64, "numFrames = 1, width = 'wide', height = 32",
          "for single frame size, 'options' table must contain valid 'width' and 'height' values" },
        // A border so large it would overflow 32-bit positions.
        { 64, "numFrames = 2, width = 1, height = 1, border = 2^31 - 1",
          "Failed after frame 1 out of 2." },
        { 64, "frames = { { x = 0, y = 0, width = 8, height = 8 }, 'oops' }",
          "element 2, i.e. options[2], was not a table." },
        { 64, "spriteSheetFrames = { 7 }",
          "element 1, i.e. options.frames[1], was not a table." },
    };
    for (const Case& c : cases)
    {
        HeadlessGame f;
        StartSheetGame(f);
        const std::string size = std::to_string(c.texture);
        const std::string error = f.Try("sheet = newSheet(" + size + ", " + size + ", {" + c.options + "})");
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.options << "\n" << error;
        // After a failed call SheetOf finds no sheet, and the Lua stack is empty.
        EXPECT_FALSE(SheetOf(f).NotNull());
        EXPECT_EQ(0, lua_gettop(f.L()));
    }
}

TEST(ImageSheet, SheetContentSizeScalesFramesToTexturePixels)
{
    HeadlessGame f;
    StartSheetGame(f);
    // A content width of 32 in a 64-pixel texture makes each content unit two texels. Frame 2 at x
    // 16 covers texels 32 to 64, so u runs from 0.5 to 1 and v ends at 32 / 64 = 0.5.
    ASSERT_EQ("", f.Try("sheet = newSheet(64, 64, { numFrames = 2, width = 16, height = 16,"
                        " sheetContentWidth = 32, sheetContentHeight = 32 })"));
    ImageSheet::Ref sheet = SheetOf(f);
    ASSERT_EQ(2, sheet->GetNumFrames());
    const ImageFrame* second = sheet->GetFrame(1);
    EXPECT_EQ(16, second->GetX());
    // Texture pixels per content unit: 64 / 32 = 2.
    EXPECT_EQ(2.0f, second->GetScaleX());
    EXPECT_FLOAT_EQ(0.5f, second->GetTextureRect().xMin);
    EXPECT_FLOAT_EQ(1.0f, second->GetTextureRect().xMax);
    EXPECT_FLOAT_EQ(0.5f, second->GetTextureRect().yMax);
}

TEST(ImageSheet, FrameListsRecordTrimOffsetsRoundingHalvesDown)
{
    HeadlessGame f;
    StartSheetGame(f);
    ASSERT_EQ("", f.Try(R"(sheet = newSheet(64, 64, { frames = {
        { x = 0, y = 0, width = 10, height = 10, sourceX = 3, sourceY = 0, sourceWidth = 14, sourceHeight = 10 },
        { x = 10, y = 0, width = 10, height = 10, sourceX = 0, sourceY = 0, sourceWidth = 11, sourceHeight = 10 },
        { x = 20, y = 0, width = 10, height = 10, sourceX = 2, sourceY = 2, sourceWidth = 14, sourceHeight = 14 },
        { x = 30, y = 4, width = 12, height = 6 },
    } }))"));
    ImageSheet::Ref sheet = SheetOf(f);
    ASSERT_EQ(4, sheet->GetNumFrames());
    struct Expect { float dx, dy; int sw; bool trimmed; };
    // A frame without source fields takes its own size as its source, so the last row expects
    // width 12 and no trim.
    const Expect expected[] = {
        { 1, -0.0f, 14, true },   // 3 + (-4 >> 1)
        { -1, 0, 11, true },      // 0 + (-1 >> 1): rounds toward minus infinity
        { 0, 0, 14, false },      // trimmed evenly on all sides: no offset
        { 0, 0, 12, false },
    };
    for (int i = 0; i < 4; ++i)
    {
        const ImageFrame* frame = sheet->GetFrame(i);
        EXPECT_EQ(expected[i].dx, frame->GetOffsetX()) << i;
        EXPECT_EQ(expected[i].dy, frame->GetOffsetY()) << i;
        EXPECT_EQ(expected[i].sw, frame->GetSourceWidth()) << i;
        EXPECT_EQ(expected[i].trimmed, frame->IsTrimmed()) << i;
    }
    // A frame list keeps y as given, with no grid placement.
    EXPECT_EQ(4, sheet->GetFrame(3)->GetY());
}

TEST(ImageSheet, LegacyRecordsCarryMissingFieldsOverFromThePreviousElement)
{
    HeadlessGame f;
    StartSheetGame(f);
    // Frame 2 takes y, width, height and the source size from frame 1 and only x 40 from its own
    // record. Frame 3 takes x 40 from frame 2, and its y of 50.9 becomes 50.
    ASSERT_EQ("", f.Try(R"(sheet = newSheet(128, 128, { spriteSheetFrames = {
        { textureRect = { x = 4, y = 8, width = 20, height = 30 },
          spriteColorRect = { x = 2, y = 1 }, spriteSourceSize = { width = 24, height = 32 },
          spriteTrimmed = true },
        { textureRect = { x = 40 }, spriteTrimmed = false },
        { textureRect = { y = 50.9 }, spriteTrimmed = true, textureRotated = true },
    } }))"));
    ImageSheet::Ref sheet = SheetOf(f);
    ASSERT_EQ(3, sheet->GetNumFrames());
    using Row = std::tuple<int, int, int, int, bool>;
    std::vector<Row> rows;
    for (int i = 0; i < 3; ++i)
    {
        const ImageFrame* fr = sheet->GetFrame(i);
        rows.emplace_back(fr->GetX(), fr->GetY(), fr->GetWidth(), fr->GetHeight(), fr->IsTrimmed());
    }
    // Offsets: 2 + ((20 - 24) >> 1) = 0 and 1 + ((30 - 32) >> 1) = 0: not trimmed.
    const std::vector<Row> expected = {
        Row(4, 8, 20, 30, false), Row(40, 8, 20, 30, false), Row(40, 50, 20, 30, false) };
    EXPECT_EQ(expected, rows);
    EXPECT_EQ(24, sheet->GetFrame(2)->GetSourceWidth()) << "the source size carried over";
}

TEST(ImageSheet, InsetSamplingKeepsHalfATexelInsideTheFrame)
{
    HeadlessGame f;
    StartSheetGame(f);
    // Both defaults are set before newSheet, so the sheet is built with them.
    f.Display().GetDefaults().isImageSheetSampledInsideFrame = true;
    f.Display().GetDefaults().isImageSheetFrameTrimCorrected = true;
    ASSERT_EQ("", f.Try("sheet = newSheet(64, 32, { numFrames = 1, width = 64, height = 32 })"));
    ImageSheet::Ref sheet = SheetOf(f);
    const Kel::Rect& uv = sheet->GetFrame(0)->GetTextureRect();
    // Half a texel in from each edge: 0.5 / 64 on x and 0.5 / 32 on y, as the texture is 64 by 32.
    EXPECT_FLOAT_EQ(0.5f / 64, uv.xMin);
    EXPECT_FLOAT_EQ(1 - 0.5f / 64, uv.xMax);
    EXPECT_FLOAT_EQ(0.5f / 32, uv.yMin);
    EXPECT_TRUE(sheet->IsTrimCorrected());
}

TEST(ImageSheet, OptionsWithoutFramesGiveAnEmptySheet)
{
    HeadlessGame f;
    StartSheetGame(f);
    // Neither numFrames nor frames is given, which is no error and gives zero frames.
    ASSERT_EQ("", f.Try("sheet = newSheet(64, 64, { width = 10 })"));
    EXPECT_EQ(0, SheetOf(f)->GetNumFrames());
}

TEST(ImageSheet, LastReferenceDeletesTheSheet)
{
    HeadlessGame f;
    StartSheetGame(f);
    ASSERT_EQ("", f.Try("sheet = newSheet(64, 64, { numFrames = 4, width = 32, height = 32 })"));
    ImageSheet::Ref sheet = SheetOf(f);
    // Two references: this Ref and the one held for the Lua userdata in the global sheet.
    EXPECT_EQ(2, sheet.UseCount());
    {
        std::unique_ptr<ImageSheetPaint> paint(ImageSheetPaint::NewBitmap(sheet, 1));
        // The paint holds a third reference while it exists.
        EXPECT_EQ(3, sheet.UseCount());
    }
    EXPECT_EQ(2, sheet.UseCount());
    ASSERT_EQ("", f.Try("sheet = nil; collectgarbage(); collectgarbage()"));
    // Once the global is cleared and the garbage collected, only this Ref is left, and the sheet
    // goes with it.
    EXPECT_EQ(1, sheet.UseCount()) << "the userdata's reference went with it";
}

TEST(ImageSheetPaint, BitmapFramesAreClampedAndOutOfRangeFramesSelectNothing)
{
    HeadlessGame f;
    StartSheetGame(f);
    ASSERT_EQ("", f.Try("sheet = newSheet(64, 64, { numFrames = 3, width = 32, height = 32 })"));
    ImageSheet::Ref sheet = SheetOf(f);
    struct Case { int32_t asked; int32_t selected; };
    // With three frames the last index is 2, so 7 clamps to 2 and -4 clamps to 0.
    for (const Case& c : { Case{ 7, 2 }, Case{ -4, 0 }, Case{ 1, 1 } })
    {
        std::unique_ptr<ImageSheetPaint> paint(ImageSheetPaint::NewBitmap(sheet, c.asked));
        EXPECT_EQ(c.selected, paint->GetFrame()) << c.asked;
        EXPECT_EQ(2, paint->GetKind());
        EXPECT_EQ(3, paint->GetNumFrames());
    }

    std::unique_ptr<ImageSheetPaint> paint(ImageSheetPaint::New(sheet));
    // New selects no frame, reported as -1, so UpdateTextureCoords leaves the coordinates alone.
    EXPECT_EQ(-1, paint->GetFrame());
    Kel::Array<Kel::Point> uv(f.Runtime().GetAllocator());
    uv.Append(Kel::Point(0, 0));
    uv.Append(Kel::Point(1, 1));
    paint->UpdateTextureCoords(uv);
    EXPECT_EQ(Kel::Point(1, 1), uv[1]) << "no frame selected: coordinates stay";
    // SetFrame keeps 7 unclamped, and an index past the last frame has no frame data.
    paint->SetFrame(7);
    EXPECT_EQ(7, paint->GetFrame());
    EXPECT_EQ(nullptr, paint->GetFrameData());
    paint->SetFrame(2); // third frame: (0, 32) .. (32, 64)
    paint->UpdateTextureCoords(uv);
    // Each coordinate is mapped into the frame's rect: (0, 0) becomes (0, 32 / 64) and (1, 1)
    // becomes (32 / 64, 64 / 64).
    EXPECT_EQ(Kel::Point(0, 0.5f), uv[0]);
    EXPECT_EQ(Kel::Point(0.5f, 1), uv[1]);

    // A sheet of 8 by 8 built from an empty frame list.
    const ImageSheet::Ref empty(new ImageSheet(f.Runtime().GetAllocator(), {}, 8, 8));
    std::unique_ptr<ImageSheetPaint> none(ImageSheetPaint::NewBitmap(empty, 3));
    // NewBitmap still clamps 3 to 0 when the sheet has no frames.
    EXPECT_EQ(0, none->GetFrame());
    EXPECT_EQ(nullptr, none->GetFrameData()) << "frame 0 of a sheet without frames is no frame";
}

} // namespace
