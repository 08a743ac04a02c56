// Paints and masks drawn by real display objects on a headless display
// whose content units are pixels: images through bitmap paints come out
// 1:1 (EXIF-turned ones upright), gradients follow their pixel formula in
// every direction, the camera paint shows its test picture, and masks clip
// what objects and groups draw, and what touches reach, pixel by pixel.
#include "tests/Support/BitmapTestSupport.h"
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/GroupObject.h"
#include "Display/Objects/HitTestResult.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/BitmapMask.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Paints/CameraPaint.h"
#include "Display/Paints/CompositePaint.h"
#include "Display/Paints/GradientPaint.h"
#include "Display/Paths/RectObject.h"
#include "Display/Scene/Display.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/VideoTestPatternTexture.h"
#include "Renderer/RGBA.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;
using namespace BitmapTest;

namespace {

const int kSize = 64;

// ImageMagick's decode, premultiplied with rounding, top row first.
std::vector<Color> Reference(const std::string& file, const std::string& options, int& w, int& h)
{
    std::string size = Text(Output("convert '" + file + "' " + options + " -format '%w %h' info:"));
    std::vector<Color> out;
    if (2 != sscanf(size.c_str(), "%d %d", &w, &h))
    {
        ADD_FAILURE() << "convert could not read " << file;
        return out;
    }
    std::vector<uint8_t> rgba = Output("convert '" + file + "' " + options + " -colorspace sRGB -depth 8 rgba:-");
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        unsigned a = rgba[i + 3];
        auto pm = [a](unsigned c) { return (uint8_t)((c * a * 2 + 255) / 510); };
        out.push_back(Color(pm(rgba[i]), pm(rgba[i + 1]), pm(rgba[i + 2]), (uint8_t)a));
    }
    return out;
}

class PaintDrawTest : public ::testing::Test
{
protected:
    PaintDrawTest() : d(kSize, kSize, "content = { width = 64, height = 64 }") {}

    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is needed";
        // No effect system draws shapes here: they take the default program.
        Kel::Paint::Services services = d.Display().GetPaintServices();
        services.fallbackProgram = d.DefaultProgram();
        d.Display().SetPaintServices(services);
    }

    Kel::Runtime& Runtime() { return d.Runtime(); }
    Kel::TextureFactory& Factory() { return d.Display().GetTextureFactory(); }

    // A rectangle of w x h with its top left corner at (x, y), filled with
    // the paint, on the stage (or in the group).
    Kel::RectObject* Rect(int x, int y, int w, int h, Kel::Paint* paint, Kel::GroupObject* group = nullptr)
    {
        Kel::RectObject* r = Kel::RectObject::NewRect(Runtime().GetAllocator(), (float)w, (float)h);
        r->SetFill(paint);
        r->Translate(x + w * 0.5f, y + h * 0.5f);
        (group ? group : static_cast<Kel::GroupObject*>(&d.Stage()))->Insert(-1, r, false);
        return r;
    }

    Kel::Paint* Solid(Color c)
    {
        return Kel::Paint::NewColorBytes(Factory().GetDefault(), c.r, c.g, c.b, c.a);
    }

    // Compares the w x h area at (x, y) with the expected pixels; answers
    // the largest channel difference and where it was.
    // The display clears to opaque black, so what shows is the
    // premultiplied colour over black with alpha 1: colour channels only.
    static int Worst(const Pixels& px, int x, int y, int w, const std::vector<Color>& expected, std::string& where)
    {
        int worst = 0;
        for (size_t i = 0; i < expected.size(); i++)
        {
            int ex = x + (int)(i % w), ey = y + (int)(i / w);
            Color got = px.At(ex, ey);
            const Color& want = expected[i];
            int diff = std::max(std::max(std::abs(got.r - want.r), std::abs(got.g - want.g)),
                                std::abs(got.b - want.b));
            if (diff > worst)
            {
                worst = diff;
                std::ostringstream s;
                s << "at (" << ex - x << ", " << ey - y << ") want " << want << " got " << got;
                where = s.str();
            }
        }
        return worst;
    }

    // Pixels of [x0, x1) x [y0, y1) within 4 of c in every colour channel
    // (the mask's coordinates are interpolated at medium precision).
    static int CountNear(const Pixels& px, int x0, int y0, int x1, int y1, Color c)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
        {
            for (int x = x0; x < x1; x++)
            {
                Color p = px.At(x, y);
                n += (std::abs(p.r - c.r) <= 4 && std::abs(p.g - c.g) <= 4 && std::abs(p.b - c.b) <= 4) ? 1 : 0;
            }
        }
        return n;
    }

    // Pixels brighter than 4 outside the rectangle [x0, x1) x [y0, y1).
    static int LitOutside(const Pixels& px, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = 0; y < px.height; y++)
        {
            for (int x = 0; x < px.width; x++)
            {
                Color p = px.At(x, y);
                bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                n += (!inside && (p.r > 4 || p.g > 4 || p.b > 4)) ? 1 : 0;
            }
        }
        return n;
    }

    ScratchFolder folder;
    HeadlessGame d;
};

} // anonymous namespace

TEST_F(PaintDrawTest, ImagesDrawOneToOneAndUprightThroughBitmapPaints)
{
    struct Case
    {
        const char* file;
        std::string make; // shell command; the file path is appended
        int tolerance;
    } cases[] = {
        {"alpha.png",
         "convert -seed 3 -size 7x5 plasma: \\( -size 7x5 gradient:white-black \\) -alpha off "
         "-compose copy_opacity -composite",
         1},
        {"odd.png", "convert -seed 4 -size 9x3 plasma: -fill red -draw 'point 0,0' -type TrueColor", 1},
        {"photo.jpg", "convert -seed 7 -size 11x7 plasma: -quality 95", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string path = folder.File(c.file);
        ASSERT_TRUE(RunShell(c.make + " '" + path + "'"));
        int w = 0, h = 0;
        std::vector<Color> expected = Reference(path, "", w, h);
        Kel::BitmapPaint* paint = Kel::BitmapPaint::NewBitmap(Runtime(), path.c_str(), -1, 0);
        ASSERT_NE(nullptr, paint);
        Kel::RectObject* r = Rect(5, 9, w, h, paint);
        d.RunFrames();
        std::string where;
        EXPECT_LE(Worst(d.ReadPixels(), 5, 9, w, expected, where), c.tolerance) << where;
        d.Stage().Remove(d.Stage().Find(r));
    }
}

TEST_F(PaintDrawTest, ExifTurnedJpegsDrawUpright)
{
    // A JPEG whose EXIF says to turn it; ImageMagick only rewrites an
    // orientation tag that is there, so a minimal EXIF block goes in first.
    std::string plain = folder.File("plain.jpg");
    ASSERT_TRUE(RunShell("convert -seed 11 -size 7x4 plasma: -fill red -draw 'point 0,0' -fill blue "
                         "-draw 'point 6,0' -quality 100 '" + plain + "'"));
    std::vector<uint8_t> jpeg = ReadFile(plain);
    const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                            1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, exif, exif + sizeof(exif));
    std::string seed = folder.File("seed.jpg");
    ASSERT_TRUE(WriteFile(seed, jpeg));

    for (const char* orientation : {"BottomRight", "RightTop", "LeftBottom"})
    {
        SCOPED_TRACE(orientation);
        std::string path = folder.File(std::string(orientation) + ".jpg");
        ASSERT_TRUE(RunShell("convert '" + seed + "' -orient " + orientation + " -quality 100 '" + path + "'"));
        int w = 0, h = 0;
        std::vector<Color> upright = Reference(path, "-auto-orient", w, h);
        Kel::BitmapPaint* paint = Kel::BitmapPaint::NewBitmap(Runtime(), path.c_str(), -1, 0);
        ASSERT_NE(nullptr, paint);
        Kel::RectObject* r = Rect(20, 10, w, h, paint);
        d.RunFrames();
        std::string where;
        EXPECT_LE(Worst(d.ReadPixels(), 20, 10, w, upright, where), 2) << where;
        d.Stage().Remove(d.Stage().Find(r));
    }
}

TEST_F(PaintDrawTest, ImagesOfOneFileShareOneTextureAndItGoesWithTheLastImage)
{
    std::string path = folder.File("shared.png");
    ASSERT_TRUE(RunShell("convert -size 4x4 xc:red '" + path + "'"));
    Kel::BitmapPaint* a = Kel::BitmapPaint::NewBitmap(Runtime(), path.c_str(), -1, 0);
    Kel::BitmapPaint* b = Kel::BitmapPaint::NewBitmap(Runtime(), path.c_str(), -1, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTextureResource().Get(), b->GetTextureResource().Get());
    Kel::RectObject* ra = Rect(0, 0, 4, 4, a);
    Kel::RectObject* rb = Rect(10, 0, 4, 4, b);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(32, px.Count(0, 0, 20, 4, Color(255, 0, 0, 255)));
    EXPECT_EQ(1u, Factory().GetCacheSize());

    d.Stage().Remove(d.Stage().Find(ra));
    EXPECT_TRUE(Factory().Find(path.c_str()).NotNull()); // the other image holds it
    d.Stage().Remove(d.Stage().Find(rb));
    EXPECT_TRUE(Factory().Find(path.c_str()).IsNull());
}

namespace {

// The gradient's pixel i (0 = color2 end) computed from the formula.
Color GradientPixel(Kel::RGBA c1, Kel::RGBA c2, int i)
{
    float v1[4] = {c1.r * (c1.a / 255.f), c1.g * (c1.a / 255.f), c1.b * (c1.a / 255.f), (float)c1.a};
    float v2[4] = {c2.r * (c2.a / 255.f), c2.g * (c2.a / 255.f), c2.b * (c2.a / 255.f), (float)c2.a};
    uint8_t out[4];
    for (int k = 0; k < 4; k++)
    {
        float t = i / 31.f;
        float v = 0 == i ? v2[k] : 31 == i ? v1[k] : (1 - t) * v2[k] + t * v1[k];
        out[k] = (uint8_t)v;
    }
    return Color(out[0], out[1], out[2], out[3]);
}

} // anonymous namespace

TEST_F(PaintDrawTest, GradientsFollowTheirPixelFormulaInEveryDirection)
{
    const Kel::RGBA c1 = {250, 20, 10, 255};
    const Kel::RGBA c2 = {0, 120, 240, 128};
    struct Case
    {
        const char* direction;
        bool vertical;
        bool color1First; // color1 at the top or left
    } cases[] = {
        {"up", true, false}, {"down", true, true}, {"right", false, true}, {"left", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        Kel::GradientPaint* paint = Kel::GradientPaint::New(
            Factory(), c1.Pack(), c2.Pack(), Kel::GradientPaint::DirectionForString(c.direction), 0);
        const int w = c.vertical ? 6 : 32;
        const int h = c.vertical ? 32 : 6;
        Kel::RectObject* r = Rect(3, 7, w, h, paint);
        d.RunFrames();
        Pixels px = d.ReadPixels();
        std::vector<Color> expected;
        for (int y = 0; y < h; y++)
        {
            for (int x = 0; x < w; x++)
            {
                int along = c.vertical ? y : x;
                int i = c.color1First ? 31 - along : along;
                expected.push_back(GradientPixel(c1, c2, i));
            }
        }
        std::string where;
        EXPECT_LE(Worst(px, 3, 7, w, expected, where), 1) << where;
        d.Stage().Remove(d.Stage().Find(r));
    }
}

TEST_F(PaintDrawTest, GradientEndColoursChangeOnlyTheirPixel)
{
    const Kel::RGBA red = {255, 0, 0, 255};
    const Kel::RGBA clear = {0, 0, 0, 0};
    Kel::GradientPaint* paint = Kel::GradientPaint::New(Factory(), red.Pack(), clear.Pack(), 0, 0);
    Kel::PlatformBitmap* bitmap = paint->GetBitmap();
    const uint8_t* bits = bitmap->GetBits(nullptr);
    EXPECT_EQ(0u, paint->GetColor2());
    EXPECT_EQ(red.Pack(), paint->GetColor1());
    EXPECT_EQ(131, bits[16 * 4 + 3]); // trunc(255 * 16 / 31)
    EXPECT_EQ(131, bits[16 * 4 + 0]);

    Kel::RectObject* r = Rect(0, 0, 4, 32, paint);
    d.RunFrames();
    std::vector<uint8_t> before(bits, bits + 32 * 4);
    const Kel::RGBA green = {0, 200, 0, 255};
    paint->SetColor1(green.Pack());
    EXPECT_EQ(green.Pack(), paint->GetColor1());
    for (int i = 0; i < 31 * 4; i++)
    {
        ASSERT_EQ(before[i], bits[i]) << i;
    }
    // The renderer uploads the changed pixel again: the bottom row turns green.
    d.RunFrames();
    EXPECT_EQ(Color(0, 200, 0, 255), d.ReadPixels().At(1, 31));
    (void)r;

    EXPECT_EQ(Kel::GradientPaint::kDown, Kel::GradientPaint::DirectionForString("UP"));
    Kel::GradientPaint* tiny = Kel::GradientPaint::New(Factory(), red.Pack(), red.Pack(), 2, 1e-9f);
    Kel::GradientPaint* turned = Kel::GradientPaint::New(Factory(), red.Pack(), red.Pack(), 2, 45);
    EXPECT_EQ(0.f, tiny->GetTextureTransform().GetRotation());
    EXPECT_EQ(45.f, turned->GetTextureTransform().GetRotation());
    EXPECT_EQ(tiny, tiny->AsPaint(Kel::Paint::kBitmap));
    EXPECT_EQ(tiny, tiny->AsPaint(Kel::Paint::kGradient));
    EXPECT_EQ(nullptr, tiny->AsPaint(Kel::Paint::kColor));
    delete tiny;
    delete turned;
}

TEST_F(PaintDrawTest, CompositeAndCameraPaints)
{
    std::string path = folder.File("c.png");
    ASSERT_TRUE(RunShell("convert -size 2x2 xc:red '" + path + "'"));
    Kel::BitmapPaint* bitmap = Kel::BitmapPaint::NewBitmap(Runtime(), path.c_str(), -1, 0);
    Kel::Paint* plain = Solid(Color(0, 0, 255, 255));
    Kel::CompositePaint composite(bitmap, plain);
    EXPECT_EQ(bitmap, composite.AsPaint(Kel::Paint::kBitmap));
    EXPECT_EQ(&composite, composite.AsPaint(Kel::Paint::kColor));
    EXPECT_EQ(nullptr, composite.AsPaint(Kel::Paint::kCamera));
    EXPECT_EQ(bitmap->GetTexture(), composite.GetTexture());
    Kel::RenderData data;
    composite.UpdatePaint(data);
    EXPECT_EQ(bitmap->GetTexture(), data.fFillTexture0);
    EXPECT_EQ(plain->GetTexture(), data.fFillTexture1);

    // No camera here: the video texture's test picture, turned a quarter,
    // fills the object; each of its eight blocks covers an eighth of it.
    Kel::CameraPaint* camera = new Kel::CameraPaint(Factory().GetVideo());
    Kel::Transform t;
    t.SetProperty(Kel::Transform::kRotation, 10);
    camera->GetTransform(t);
    EXPECT_EQ(100.f, t.GetRotation());
    Rect(0, 0, 32, 64, camera);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    for (int row = 0; row < 2; row++)
    {
        for (int column = 0; column < 4; column++)
        {
            uint8_t rgba[4];
            Kel::VideoTestPatternTexture::BlockColor(column, row, rgba);
            Color c(rgba[0], rgba[1], rgba[2], rgba[3]);
            EXPECT_EQ(256, px.Count(0, 0, 32, 64, c)) << c;
        }
    }
    // Turned: the blocks stand in two columns of four.
    EXPECT_NE(px.At(8, 8), px.At(24, 8));
    EXPECT_NE(px.At(8, 8), px.At(8, 24));
}

// A mask image with a 6 x 4 opaque block (rows 2..5, columns 4..9) and a
// half-covered pixel at (1, 1), in a 12 x 8 picture whose border is clear
// (outside its rectangle a mask repeats its edge pixels).
class MaskDrawTest : public PaintDrawTest
{
protected:
    void SetUp() override
    {
        PaintDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        maskPath = folder.File("mask.png");
        ASSERT_TRUE(RunShell("convert -size 12x8 xc:black -fill white -draw 'rectangle 4,2 9,5' "
                             "-fill 'gray(50%)' -draw 'point 1,1' '" + maskPath + "'"));
        blockPath = folder.File("block.png");
        ASSERT_TRUE(RunShell("convert -size 12x8 xc:black -fill white -draw 'rectangle 4,2 9,5' '" +
                             blockPath + "'"));
    }

    Kel::BitmapMask* NewMask(bool block = false)
    {
        Kel::BitmapMask* mask = Kel::BitmapMask::Create(Runtime(), (block ? blockPath : maskPath).c_str(), -1);
        EXPECT_NE(nullptr, mask);
        return mask;
    }

    int Hits(int x, int y)
    {
        Kel::HitTestResult root(&d.Stage(), nullptr);
        d.Stage().HitTestChildren((float)x, (float)y, root, &d.Display());
        int n = 0;
        for (const Kel::HitTestResult* r = root.GetFirstChild(); r; r = r->GetNextSibling())
        {
            n += r->GetTarget()->AsGroupObject() ? r->GetChildCount() : 1;
        }
        return n;
    }

    std::string maskPath;
    std::string blockPath; // the same without the half-covered pixel
};

TEST_F(MaskDrawTest, AMaskClipsItsObjectToTheMaskImageByPixels)
{
    const Color kRed(255, 0, 0, 255);
    // A 12 x 8 red rectangle at (20, 30): its mask is centred on it.
    Kel::RectObject* r = Rect(20, 30, 12, 8, Solid(kRed));
    r->SetMask(Runtime().GetAllocator(), NewMask());
    d.RunFrames();
    Pixels px = d.ReadPixels();
    // The block at mask pixels 4..9 x 2..5, the mask's centre (6, 4) on the
    // object's centre (26, 34): content 24..30 x 32..36.
    EXPECT_EQ(24, CountNear(px, 24, 32, 30, 36, kRed));
    EXPECT_EQ(1, LitOutside(px, 24, 32, 30, 36)); // the half-covered pixel
    Color half = px.At(21, 31);
    EXPECT_NEAR(128, half.r, 2) << half; // coverage scales the colour

    // Touches reach the object only where the mask covers it.
    EXPECT_EQ(1, Hits(26, 33));
    EXPECT_EQ(0, Hits(21, 33));
    r->SetHitTestMasked(false);
    EXPECT_EQ(1, Hits(21, 33));
    r->SetHitTestMasked(true);

    // The mask moves with its own transform.
    r->SetMaskGeometricProperty(Kel::Transform::kOriginX, 2);
    EXPECT_EQ(2.f, r->GetMaskGeometricProperty(Kel::Transform::kOriginX));
    d.RunFrames();
    px = d.ReadPixels();
    EXPECT_EQ(24, CountNear(px, 26, 32, 32, 36, kRed));
    EXPECT_EQ(1, LitOutside(px, 26, 32, 32, 36));
    EXPECT_EQ(1, Hits(31, 33));
    EXPECT_EQ(0, Hits(24, 33));
    // Masked stage bounds are cut to the moved mask, and follow the switch.
    EXPECT_EQ(22.f, r->GetStageBounds().xMin);
    r->SetHitTestMasked(false);
    EXPECT_EQ(20.f, r->GetStageBounds().xMin);
    r->SetHitTestMasked(true);
    EXPECT_EQ(22.f, r->GetStageBounds().xMin);

    // Without its mask the object draws whole again.
    r->SetMask(Runtime().GetAllocator(), nullptr);
    d.RunFrames();
    EXPECT_EQ(96, CountNear(d.ReadPixels(), 0, 0, kSize, kSize, kRed));
    EXPECT_EQ(1, Hits(21, 33));
}

TEST_F(MaskDrawTest, AGroupsMaskClipsEveryChild)
{
    const Color kRed(255, 0, 0, 255);
    const Color kBlue(0, 0, 255, 255);
    Kel::GroupObject* group = new Kel::GroupObject(Runtime().GetAllocator(), nullptr);
    d.Stage().Insert(-1, group, false);
    Rect(-30, -20, 30, 40, Solid(kRed), group);
    Rect(0, -20, 30, 40, Solid(kBlue), group);
    // The mask is centred on the group's origin and scaled up 4 times.
    group->Translate(30, 20);
    group->SetMask(Runtime().GetAllocator(), NewMask(true));
    group->SetMaskGeometricProperty(Kel::Transform::kScaleX, 4);
    group->SetMaskGeometricProperty(Kel::Transform::kScaleY, 4);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    // The opaque block, mask pixels 4..9 x 2..5 around the mask's centre
    // (6, 4), four times as large and centred on (30, 20): content x 22..46,
    // y 12..28. Magnified, the mask's edges blend over a few pixels: the
    // block's inside is whole and nothing shows beyond its blended edge.
    EXPECT_EQ(4 * 12, CountNear(px, 24, 14, 28, 26, kRed));
    EXPECT_EQ(12 * 12, CountNear(px, 32, 14, 44, 26, kBlue));
    EXPECT_EQ(0, LitOutside(px, 20, 10, 48, 30));
    EXPECT_EQ(1, Hits(35, 20));
    EXPECT_EQ(1, Hits(25, 20));
    EXPECT_EQ(0, Hits(5, 25));
    EXPECT_EQ(0, Hits(35, 31));
}

TEST_F(MaskDrawTest, MaskImagesAndColourImagesDoNotMix)
{
    std::string colour = folder.File("colour.png");
    ASSERT_TRUE(RunShell("convert -size 3x3 xc:red '" + colour + "'"));
    // A file loaded as a mask is no image, and a colour image is no mask.
    EXPECT_NE(nullptr, Kel::BitmapMask::Create(Runtime(), maskPath.c_str(), -1)); // leaks nothing: deleted below
    Kel::BitmapMask* mask = NewMask();
    EXPECT_EQ(nullptr, Kel::BitmapPaint::NewBitmap(Runtime(), maskPath.c_str(), -1, 0));
    Kel::BitmapPaint* image = Kel::BitmapPaint::NewBitmap(Runtime(), colour.c_str(), -1, 0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(nullptr, Kel::BitmapMask::Create(Runtime(), colour.c_str(), -1));
    EXPECT_EQ(nullptr, Kel::BitmapMask::Create(Runtime(), folder.File("missing.png").c_str(), -1));

    float w = 0, h = 0;
    mask->GetSize(w, h);
    EXPECT_EQ(12.f, w);
    EXPECT_EQ(8.f, h);
    Kel::BitmapMask sized(Kel::BitmapPaint::NewMask(Runtime(), maskPath.c_str(), -1, 2, true), 0, 50);
    sized.GetSize(w, h);
    EXPECT_EQ(12.f, w); // one side not above 0: both from the texture
    EXPECT_EQ(8.f, h);
    sized.SetSize(-1, 20);
    sized.SetSize(30, -1);
    sized.GetSize(w, h);
    EXPECT_EQ(30.f, w);
    EXPECT_EQ(20.f, h);
    EXPECT_TRUE(mask->HitTest(4, 2));
    EXPECT_FALSE(mask->HitTest(3, 2));
    EXPECT_FALSE(mask->HitTest(12, 2));
    delete mask;
    delete image;
}
