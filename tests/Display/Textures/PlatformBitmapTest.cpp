/*
 * Tests PlatformBitmap's static helpers for orientation and pixel formats, then BufferBitmap's
 * sizing, property bits, in-place flips, un-premultiplying and alpha hit tests, and last
 * PlatformBitmapTexture's reads from the bitmap it wraps. Most tests are tables: each row holds
 * inputs and expected outputs, and the loop streams the row's key after each check so a failure
 * names its case. CountingBitmap is a fixed 3 x 2 bitmap that counts GetBits and FreeBits calls,
 * so the texture test can see how its data requests reach the bitmap.
 */
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Display/Textures/PlatformBitmapTexture.h"
#include "Renderer/RenderTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Kel;

namespace {

// The tables store D values in PlatformBitmap::Orientation fields, so the short name must convert
// to that type.
typedef DeviceOrientation D;

// Reversing a pair flips the sign: Portrait to PortraitUpsideDown is 180 and the reverse is -180.
// kUnknown to kPortrait expects the same 90 as kLandscapeLeft to kPortrait.
TEST(PlatformBitmapStatics, RotationBetweenOrientations)
{
    struct Case
    {
        PlatformBitmap::Orientation from, to;
        int degrees;
    };
    const Case cases[] = {
        {D::kLandscapeLeft, D::kPortrait, 90},
        {D::kPortrait, D::kLandscapeLeft, -90},
        {D::kPortrait, D::kPortraitUpsideDown, 180},
        {D::kPortraitUpsideDown, D::kPortrait, -180},
        {D::kLandscapeRight, D::kLandscapeRight, 0},
        {D::kLandscapeRight, D::kPortrait, -90},
        {D::kUnknown, D::kPortrait, 90},
        {D::kPortrait, D::kFaceDown, 0}, // five steps apart: no turn
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.degrees, PlatformBitmap::RotationBetween(c.from, c.to)) << int(c.from) << "->" << int(c.to);
    }
}

// Each raw format code is checked for bytes per pixel, the byte index of each channel (-1 where it
// has none) and its texture format. Codes 0 and 99 still make GetChannelIndices return true, but
// with 0 bytes, no channels and kRGBA. Code 7 has 2 bytes, no channels, and a texture format
// compared as the raw int 7.
TEST(PlatformBitmapStatics, FormatTable)
{
    struct Case
    {
        int format;
        uint32_t bytes;
        int alpha, red, green, blue;
        int texture;
    };
    const Case cases[] = {
        {1, 1, -1, -1, -1, -1, Texture::kLuminance},
        {2, 3, -1, 0, 1, 2, Texture::kRGB},
        // RGBA as uploads and read-back lay it out: alpha is the last byte.
        {3, 4, 3, 0, 1, 2, Texture::kRGBA},
        {4, 4, 0, 1, 2, 3, Texture::kARGB},
        {5, 4, 3, 0, 1, 2, Texture::kRGBA},
        // B,G,R,A bytes go up as the texture format that reads B,G,R,A.
        {6, 4, 3, 2, 1, 0, Texture::kBGRA},
        {7, 2, -1, -1, -1, -1, 7},
        {0, 0, -1, -1, -1, -1, Texture::kRGBA},
        {99, 0, -1, -1, -1, -1, Texture::kRGBA},
    };
    for (const Case& c : cases)
    {
        PlatformBitmap::Format format = (PlatformBitmap::Format)c.format;
        // Seeding with 9 means a channel the call leaves unset fails the -1 expectation instead of
        // passing by chance.
        int a = 9, r = 9, g = 9, b = 9;
        EXPECT_TRUE(PlatformBitmap::GetChannelIndices(format, &a, &r, &g, &b));
        EXPECT_EQ(c.bytes, PlatformBitmap::BytesPerPixel(format)) << c.format;
        EXPECT_EQ(c.alpha, a) << c.format;
        EXPECT_EQ(c.red, r) << c.format;
        EXPECT_EQ(c.green, g) << c.format;
        EXPECT_EQ(c.blue, b) << c.format;
        EXPECT_EQ(c.texture, (int)PlatformBitmap::TextureFormatFor(format)) << c.format;
    }
    // With every output null the call returns false. One non-null output is enough for true, and
    // for kMask that output reads -1, so mask bytes have no alpha index.
    EXPECT_FALSE(PlatformBitmap::GetChannelIndices(PlatformBitmap::kRGBA, nullptr, nullptr, nullptr, nullptr));
    int alpha = 9;
    EXPECT_TRUE(PlatformBitmap::GetChannelIndices(PlatformBitmap::kMask, &alpha, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, alpha);
}

TEST(PlatformBitmapStatics, AlphaIndexOfRGBAReadsAlphaOfReadBackPixels)
{
    // A fully transparent red pixel as glReadPixels(GL_RGBA) returns it: a
    // tracer that takes the alpha index must see 0 there, not the red.
    BufferBitmap bitmap(nullptr, 1, 1, PlatformBitmap::kRGBA, D::kPortrait);
    // Bytes are R=255, G=0, B=0, A=0. The table's alpha index 3 reads 0, while a tracer reading
    // index 0 would see 255.
    const uint8_t readBack[4] = {255, 0, 0, 0};
    memcpy(bitmap.WriteAccess(), readBack, 4);
    int alpha = -1;
    PlatformBitmap::GetChannelIndices(bitmap.GetFormat(), &alpha, nullptr, nullptr, nullptr);
    // ASSERT rather than EXPECT, so a -1 index never reaches the buffer read below.
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(0, bitmap.GetBits(nullptr)[alpha]);
}

// A 100 x 50 landscape-right bitmap is upright as 50 x 100 with -90 rotation, and upside down
// keeps 100 x 50 with -180. kUnknown turns 90 like landscape-left, so the 4 x 2 mask is 2 wide
// upright.
TEST(BufferBitmap, UprightSizeFollowsOrientation)
{
    BufferBitmap right(nullptr, 100, 50, PlatformBitmap::kRGBA, D::kLandscapeRight);
    EXPECT_EQ(50u, right.UprightWidth());
    EXPECT_EQ(100u, right.UprightHeight());
    EXPECT_FALSE(right.IsLandscape());
    EXPECT_EQ(-90, right.GetUprightRotation());
    // Marking the bits upright means they need no turn, so the reported rotation drops to 0 while
    // the orientation stays.
    right.SetProperty(PlatformBitmap::kIsBitsUpright, true);
    EXPECT_EQ(0, right.GetUprightRotation());

    BufferBitmap upsideDown(nullptr, 100, 50, PlatformBitmap::kRGBA, D::kPortraitUpsideDown);
    EXPECT_EQ(100u, upsideDown.UprightWidth());
    EXPECT_EQ(50u, upsideDown.UprightHeight());
    EXPECT_EQ(-180, upsideDown.GetUprightRotation());

    BufferBitmap unknown(nullptr, 4, 2, PlatformBitmap::kMask, D::kUnknown);
    EXPECT_EQ(90, unknown.GetUprightRotation());
    EXPECT_EQ(2u, unknown.UprightWidth());
    EXPECT_EQ(8u, unknown.NumBytes());
    EXPECT_EQ(8u, unknown.NumTextureBytes(true));
    BufferBitmap odd(nullptr, 5, 3, PlatformBitmap::kRGB, D::kPortrait);
    EXPECT_EQ(45u, odd.NumBytes());
    // NumTextureBytes(true) is not always width * height * bytes. A 5 x 3 RGB bitmap expects 3 * 8
    // * 4 = 96 against 45 plain bytes, yet the 4 x 2 mask gets 8 both ways.
    EXPECT_EQ(3u * 8 * 4, odd.NumTextureBytes(true));
}

// SetProperty takes a mask of several bits at once; clearing one bit must leave the others set.
TEST(BufferBitmap, PropertiesSetAndClearBits)
{
    BufferBitmap bitmap(nullptr, 1, 1, PlatformBitmap::kRGBA, D::kPortrait);
    EXPECT_FALSE(bitmap.IsProperty(PlatformBitmap::kIsPremultiplied));
    bitmap.SetProperty(PlatformBitmap::kIsPremultiplied | PlatformBitmap::kIsBitsUpright, true);
    EXPECT_TRUE(bitmap.IsProperty(PlatformBitmap::kIsPremultiplied));
    bitmap.SetProperty(PlatformBitmap::kIsPremultiplied, false);
    EXPECT_FALSE(bitmap.IsProperty(PlatformBitmap::kIsPremultiplied));
    EXPECT_TRUE(bitmap.IsProperty(PlatformBitmap::kIsBitsUpright));
}

// Copies NumBytes bytes into a vector, so the snapshot keeps its values through later in-place
// flips and compares whole buffers with ==.
std::vector<uint8_t> Bytes(BufferBitmap& bitmap)
{
    const uint8_t* bits = bitmap.GetBits(nullptr);
    return std::vector<uint8_t>(bits, bits + bitmap.NumBytes());
}

// Flip(true, true) reverses pixel order, a half turn. Flip(false, true) swaps rows 0 and 2 of the
// 3 x 3 grid and leaves row 1, and each flip undoes itself when applied twice.
TEST(BufferBitmap, FlipMirrorsInPlace)
{
    // 3 x 3 two-byte pixels numbered 0..8.
    BufferBitmap bitmap(nullptr, 3, 3, PlatformBitmap::kTwoBytes, D::kPortrait);
    for (int i = 0; i < 9; i++)
    {
        // Low byte i and high byte 100 + i: a flip that moved single bytes rather than whole
        // pixels would break the pairs.
        bitmap.WriteAccess()[i * 2] = (uint8_t)i;
        bitmap.WriteAccess()[i * 2 + 1] = (uint8_t)(100 + i);
    }
    std::vector<uint8_t> original = Bytes(bitmap);

    bitmap.Flip(true, true);
    const uint8_t rotated[9] = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(rotated[i], bitmap.GetBits(nullptr)[i * 2]) << i;
        EXPECT_EQ(100 + rotated[i], bitmap.GetBits(nullptr)[i * 2 + 1]) << i;
    }
    bitmap.Flip(true, true);
    EXPECT_EQ(original, Bytes(bitmap));

    bitmap.Flip(false, true);
    const uint8_t upsideDown[9] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(upsideDown[i], bitmap.GetBits(nullptr)[i * 2]) << i;
    }
    // Flip(false, false) must change nothing, or the vertical flip after it would not restore the
    // original.
    bitmap.Flip(false, false);
    bitmap.Flip(false, true);
    EXPECT_EQ(original, Bytes(bitmap));

    BufferBitmap wide(nullptr, 4, 1, PlatformBitmap::kMask, D::kPortrait);
    memcpy(wide.WriteAccess(), "abcd", 4);
    wide.Flip(true, false);
    EXPECT_EQ(0, memcmp(wide.GetBits(nullptr), "dcba", 4));
}

// Each colour byte becomes c * 255 / alpha, rounded down and capped at 255. For 64 at alpha 128
// that is 127.5, giving 127, and for 1 at alpha 100 it is 2.55, giving 2. Alpha 0 and 255 leave
// the pixel unchanged.
TEST(BufferBitmap, UndoPremultiplyDividesByAlphaAndClamps)
{
    struct Case
    {
        uint8_t in[4];
        uint8_t out[4];
    };
    const Case cases[] = {
        {{64, 32, 0, 128}, {127, 63, 0, 128}},
        {{10, 20, 30, 0}, {10, 20, 30, 0}},       // alpha 0 stays as it is
        {{10, 20, 30, 255}, {10, 20, 30, 255}},   // opaque stays
        {{200, 120, 1, 100}, {255, 255, 2, 100}}, // colour above alpha: clamped, not wrapped
        {{255, 255, 255, 1}, {255, 255, 255, 1}},
    };
    // All five cases share one 5 x 1 bitmap, so a single UndoPremultiply call must walk every
    // pixel.
    BufferBitmap bitmap(nullptr, 5, 1, PlatformBitmap::kRGBA, D::kPortrait);
    for (int i = 0; i < 5; i++)
    {
        memcpy(bitmap.WriteAccess() + i * 4, cases[i].in, 4);
    }
    bitmap.UndoPremultiply();
    for (int i = 0; i < 5; i++)
    {
        for (int c = 0; c < 4; c++)
        {
            EXPECT_EQ(cases[i].out[c], bitmap.GetBits(nullptr)[i * 4 + c]) << "pixel " << i << " byte " << c;
        }
    }

    // Alpha first: the alpha byte is found by format, not assumed last.
    BufferBitmap argb(nullptr, 1, 1, PlatformBitmap::kARGB, D::kPortrait);
    // The alpha here is 128 in byte 0, so 64 and 32 become 127 and 63 as in the RGBA case, and the
    // last byte 0 stays 0.
    const uint8_t pixel[4] = {128, 64, 32, 0};
    memcpy(argb.WriteAccess(), pixel, 4);
    argb.UndoPremultiply();
    const uint8_t expected[4] = {128, 127, 63, 0};
    EXPECT_EQ(0, memcmp(expected, argb.GetBits(nullptr), 4));

    // Formats without alpha are left alone (and never read past their
    // smaller buffers).
    BufferBitmap mask(nullptr, 3, 1, PlatformBitmap::kMask, D::kPortrait);
    memcpy(mask.WriteAccess(), "\x10\x20\x30", 3);
    mask.UndoPremultiply();
    EXPECT_EQ(0, memcmp(mask.GetBits(nullptr), "\x10\x20\x30", 3));
}

// A hit needs the mask byte strictly above the threshold: 200 hits at 199 but not at 200. Points
// outside 0..width-1 and 0..height-1 miss, and an RGBA bitmap misses even when fully opaque.
TEST(BufferBitmap, HitTestAlphaReadsOnlyMasksInsideTheBitmap)
{
    BufferBitmap mask(nullptr, 4, 2, PlatformBitmap::kMask, D::kPortrait);
    memset(mask.WriteAccess(), 0, 8);
    // The byte for (3, 1) sits at y * width + x = 1 * 4 + 3.
    mask.WriteAccess()[1 * 4 + 3] = 200;
    EXPECT_TRUE(mask.HitTestAlpha(nullptr, 3, 1, 199));
    EXPECT_FALSE(mask.HitTestAlpha(nullptr, 3, 1, 200));
    EXPECT_FALSE(mask.HitTestAlpha(nullptr, 2, 1, 0));
    EXPECT_FALSE(mask.HitTestAlpha(nullptr, 4, 1, 0)); // x = width
    EXPECT_FALSE(mask.HitTestAlpha(nullptr, 0, 2, 0));
    EXPECT_FALSE(mask.HitTestAlpha(nullptr, -1, 0, 0));

    BufferBitmap rgba(nullptr, 1, 1, PlatformBitmap::kRGBA, D::kPortrait);
    memset(rgba.WriteAccess(), 255, 4);
    EXPECT_FALSE(rgba.HitTestAlpha(nullptr, 0, 0, 0));

    BufferBitmap empty(nullptr, 0, 0, PlatformBitmap::kMask, D::kPortrait);
    EXPECT_EQ(nullptr, empty.GetBits(nullptr));
    EXPECT_FALSE(empty.HitTestAlpha(nullptr, 0, 0, 0));
}

// A bitmap that counts how the texture reaches its pixels.
class CountingBitmap : public PlatformBitmap
{
public:
    // Width, height and format are fixed, so the 24 zeroed bytes are exactly 3 * 2 * 4 of
    // kImageRGBA.
    explicit CountingBitmap(float scale) : fScale(scale) {}
    const uint8_t* GetBits(Kel_Allocator*) override
    {
        gets++;
        return fPixels;
    }
    void FreeBits() override { frees++; }
    uint32_t Width() const override { return 3; }
    uint32_t Height() const override { return 2; }
    Format GetFormat() const override { return kImageRGBA; }
    float GetScale() const override { return fScale; }

    int gets = 0;
    int frees = 0;

private:
    float fScale;
    uint8_t fPixels[24] = {};
};

// The base class defaults to portrait, no rotation, 4-byte alignment and no properties. Any scale
// other than exactly 1, even 1.00001, counts as scaled.
TEST(PlatformBitmap, BaseScaleAndOrientation)
{
    CountingBitmap exact(1.f);
    EXPECT_FALSE(exact.WasScaled());
    EXPECT_EQ(D::kPortrait, exact.GetOrientation());
    EXPECT_EQ(0, exact.GetUprightRotation());
    EXPECT_EQ(4u, exact.GetByteAlignment());
    EXPECT_FALSE(exact.IsProperty(0xFF));
    EXPECT_TRUE(CountingBitmap(0.5f).WasScaled());
    EXPECT_TRUE(CountingBitmap(1.00001f).WasScaled());
}

// The texture reads filter and wrap from the bitmap on each query, so changing the bitmap's filter
// after the texture exists changes GetFilter. Its size, 24, is 3 * 2 * 4.
TEST(PlatformBitmapTexture, AnswersFromItsBitmap)
{
    CountingBitmap bitmap(1.f);
    bitmap.SetMagFilter(RenderTypes::kNearestTextureFilter);
    bitmap.SetWrapX(RenderTypes::kRepeatTextureWrap);
    bitmap.SetWrapY(RenderTypes::kMirroredRepeatTextureWrap);
    PlatformBitmapTexture texture(nullptr, bitmap);
    EXPECT_EQ(3u, texture.GetWidth());
    EXPECT_EQ(2u, texture.GetHeight());
    EXPECT_EQ(Texture::kRGBA, texture.GetFormat());
    EXPECT_EQ(Texture::kNearest, texture.GetFilter());
    EXPECT_EQ(Texture::kRepeatWrap, texture.GetWrapX());
    EXPECT_EQ(Texture::kMirroredRepeatWrap, texture.GetWrapY());
    EXPECT_EQ(24u, texture.GetSizeInBytes());
    EXPECT_EQ(4u, texture.GetByteAlignment());
    EXPECT_NE(nullptr, texture.GetData());
    // One GetData and ReleaseData pair must reach the bitmap as one GetBits and one FreeBits.
    texture.ReleaseData();
    EXPECT_EQ(1, bitmap.gets);
    EXPECT_EQ(1, bitmap.frees);

    bitmap.SetMagFilter(RenderTypes::kLinearTextureFilter);
    EXPECT_EQ(Texture::kLinear, texture.GetFilter());

    BufferBitmap mask(nullptr, 2, 2, PlatformBitmap::kMask, D::kPortrait);
    EXPECT_EQ(Texture::kLuminance, PlatformBitmapTexture(nullptr, mask).GetFormat());
}

} // namespace
