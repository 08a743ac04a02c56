// Textures through the whole pipeline: every upload format drawn 1:1 with
// nearest filtering from an odd-width image whose quadrants differ, and
// uploads that must read exactly the bytes a texture holds.
#include "GLRenderFixture.h"

#include "Renderer/GL/GLTexture.h"
#include "tests/Support/CaptureStdout.h"

#include <GLES2/gl2ext.h>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

const uint32_t kW = 5; // odd: RGB rows are 15 bytes, mask rows 5
const uint32_t kH = 4;
const int kX = 8; // where the texture is drawn
const int kY = 8;

// Every texel differs; quadrants differ in blue, so a flip, a shifted row
// or a swapped channel all show.
RGBA8 Texel(uint32_t x, uint32_t y)
{
    static const uint8_t kQuadrantBlue[2][2] = {{0, 90}, {180, 250}};
    return {(uint8_t)(40 * x + 20), (uint8_t)(60 * y + 15), kQuadrantBlue[y >= kH / 2][x >= kW / 2 + 1],
            (uint8_t)(255 - 10 * (x + y))};
}

// A texture whose pixels end exactly where readable memory ends: an upload
// that reads one byte more than the texture holds faults.
class GuardedTexture : public Texture
{
public:
    GuardedTexture(uint32_t w, uint32_t h, int32_t format, uint32_t bytes)
        : Texture(nullptr), fW(w), fH(h), fFormat(format), fBytes(bytes)
    {
        long page = sysconf(_SC_PAGESIZE);
        size_t span = ((bytes + page - 1) / page + 1) * page;
        fMap = (uint8_t*)mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        fSpan = span;
        mprotect(fMap + span - page, page, PROT_NONE);
        fData = fMap + span - page - bytes;
        memset(fData, 0x7f, bytes);
    }
    ~GuardedTexture() override { munmap(fMap, fSpan); }

    uint32_t GetWidth() const override { return fW; }
    uint32_t GetHeight() const override { return fH; }
    Format GetFormat() const override { return (Format)fFormat; }
    Filter GetFilter() const override { return kNearest; }
    uint32_t GetSizeInBytes() const override { return fBytes; }
    const uint8_t* GetData() const override { return fData; }
    uint8_t* Bytes() { return fData; }

private:
    uint32_t fW, fH;
    int32_t fFormat;
    uint32_t fBytes;
    uint8_t* fMap;
    size_t fSpan;
    uint8_t* fData;
};

} // anonymous namespace

class GLTextureTest : public GLRenderTest
{
};

TEST_F(GLTextureTest, OddWidthQuadrantsDrawOneToOneInEveryFormat)
{
    const bool red = Kel::GLCapabilities::Has(Kel::GLCapabilities::kTextureRG);
    struct Case
    {
        Texture::Format format;
        const char* name;
        // The bytes of one texel as the format holds them.
        std::function<std::vector<uint8_t>(RGBA8)> bytes;
        // What the default kernel shows for it.
        std::function<RGBA8(RGBA8)> shown;
    } cases[] = {
        {Texture::kRGBA, "RGBA", [](RGBA8 c) { return std::vector<uint8_t>{c.r, c.g, c.b, c.a}; },
         [](RGBA8 c) { return c; }},
        {Texture::kRGB, "RGB", [](RGBA8 c) { return std::vector<uint8_t>{c.r, c.g, c.b}; },
         [](RGBA8 c) { return RGBA8{c.r, c.g, c.b, 255}; }},
        {Texture::kARGB, "ARGB", [](RGBA8 c) { return std::vector<uint8_t>{c.a, c.r, c.g, c.b}; },
         [](RGBA8 c) { return c; }},
        {Texture::kBGRA, "BGRA", [](RGBA8 c) { return std::vector<uint8_t>{c.b, c.g, c.r, c.a}; },
         [](RGBA8 c) { return c; }},
        {Texture::kABGR, "ABGR", [](RGBA8 c) { return std::vector<uint8_t>{c.a, c.b, c.g, c.r}; },
         [](RGBA8 c) { return c; }},
        // One channel: red only through GL_EXT_texture_rg, grey through
        // GL_LUMINANCE; red is what masks read either way.
        {Texture::kLuminance, "mask", [](RGBA8 c) { return std::vector<uint8_t>{c.r}; },
         [red](RGBA8 c) { return RGBA8{c.r, (uint8_t)(red ? 0 : c.r), (uint8_t)(red ? 0 : c.r), 255}; }},
    };

    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels;
        for (uint32_t y = 0; y < kH; y++)
        {
            for (uint32_t x = 0; x < kW; x++)
            {
                std::vector<uint8_t> texel = c.bytes(Texel(x, y));
                pixels.insert(pixels.end(), texel.begin(), texel.end());
            }
        }
        Texture* texture = NewTexture(kW, kH, c.format, pixels.data());

        BeginFrame();
        Draw(Data(Rect(kX, kY, kX + kW, kY + kH), texture, BlendMode(RenderTypes::kSrc, true)));
        EndFrame();

        std::vector<uint8_t> image = fContext.ReadImage();
        for (int y = kY - 1; y <= kY + (int)kH; y++)
        {
            for (int x = kX - 1; x <= kX + (int)kW; x++)
            {
                bool inside = x >= kX && x < kX + (int)kW && y >= kY && y < kY + (int)kH;
                RGBA8 expected = inside ? c.shown(Texel(x - kX, y - kY)) : RGBA8{0, 0, 0, 0};
                RGBA8 seen = PixelAt(image, x, y);
                EXPECT_TRUE(Near(expected, seen, 0))
                    << c.name << " at texel (" << x - kX << ", " << y - kY << "): " << seen << " expected "
                    << expected;
            }
        }
    }
}

TEST_F(GLTextureTest, UploadsReadOnlyTheBytesATextureHolds)
{
    struct Case
    {
        int32_t format;
        uint32_t w, h, bytes;
        bool uploaded; // whole pixels go up; otherwise empty storage and a warning
    } cases[] = {
        {Texture::kAlpha, 7, 5, 0, false},   // alpha textures hold no bytes
        {7, 7, 5, 2 * 7 * 5, false},         // a format outside the table
        {Texture::kRGBA, 4, 4, 16, false},   // fewer bytes than the size needs
        {Texture::kRGB, 7, 5, 3 * 7 * 5, true},
        {Texture::kLuminance, 7, 5, 7 * 5, true},
        {Texture::kARGB, 7, 5, 4 * 7 * 5, true},
        {Texture::kABGR, 3, 3, 4 * 3 * 3, true},
    };
    for (const Case& c : cases)
    {
        GuardedTexture* texture = Keep(new GuardedTexture(c.w, c.h, c.format, c.bytes));
        CaptureStdout log;
        renderer->QueueCreate(texture);
        renderer->Swap();
        std::string text = log.Finish();
        EXPECT_EQ(!c.uploaded, text.find("WARNING: ") != std::string::npos)
            << "format " << c.format << ": " << text;

        const GLTexture* half = static_cast<const GLTexture*>(texture->GetGPUResource());
        ASSERT_NE(nullptr, half);
        EXPECT_TRUE(glIsTexture(half->GetName()));
        EXPECT_EQ(c.w, half->GetWidth());
        EXPECT_EQ(c.h, half->GetHeight());
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << "format " << c.format;
    }
}

TEST_F(GLTextureTest, UploadFormatsAndRowAlignment)
{
    struct Case
    {
        uint32_t width;
        uint32_t glFormat;
        int32_t alignment;
    } cases[] = {
        {3, GL_RGB, 1},  {2, GL_RGB, 2},  {4, GL_RGB, 4},   {2, GL_RGBA, 8},
        {5, GL_LUMINANCE, 1}, {4, GL_ALPHA, 4}, {8, GL_RED_EXT, 8}, {1, 0x1234, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.alignment, CalculateOptimalAlignment(c.width, c.glFormat))
            << c.width << " of 0x" << std::hex << c.glFormat;
    }

    // The mask format never asks for GL_RED where ES 2 lacks it.
    for (unsigned off : {0u, (unsigned)GLCapabilities::kTextureRG})
    {
        GLCapabilities::SetForcedOff(off);
        uint32_t expected = GLCapabilities::Has(GLCapabilities::kTextureRG) ? GL_RED_EXT : GL_LUMINANCE;
        EXPECT_EQ(expected, GLTexture::GetUploadFormat(Texture::kLuminance).glFormat);
        Texture* mask = NewTexture(3, 1, Texture::kLuminance);
        renderer->QueueCreate(mask);
        renderer->Swap();
        EXPECT_EQ(expected, static_cast<const GLTexture*>(mask->GetGPUResource())->GetFormat());
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    }
}

TEST_F(GLTextureTest, UploadsTellWhetherTheTextureIsOpaqueAndWhetherItIsOpaqueWhite)
{
    const bool red = Kel::GLCapabilities::Has(Kel::GLCapabilities::kTextureRG);
    struct Case
    {
        int32_t format;
        uint32_t bytes;    // of a 2 x 2 texture, all 0xFF but for the one below
        int changed;       // the byte set to 0xFE, -1 for none
        bool opaque;
        bool opaqueWhite;
    } cases[] = {
        {Texture::kRGBA, 16, -1, true, true},
        {Texture::kRGBA, 16, 4, true, false},   // a red channel
        {Texture::kRGBA, 16, 15, false, false}, // the last alpha
        {Texture::kARGB, 16, 12, false, false}, // its alpha comes first
        {Texture::kARGB, 16, 15, true, false},
        {Texture::kRGB, 12, -1, true, true},
        {Texture::kRGB, 12, 11, true, false},
        {Texture::kLuminance, 4, -1, true, !red}, // as red alone it reads (1, 0, 0, 1)
        {Texture::kAlpha, 0, -1, false, false},   // no bytes: nothing is known
    };
    for (const Case& c : cases)
    {
        GuardedTexture* texture = Keep(new GuardedTexture(2, 2, c.format, c.bytes));
        memset(texture->Bytes(), 0xFF, c.bytes);
        if (c.changed >= 0)
        {
            texture->Bytes()[c.changed] = 0xFE;
        }
        renderer->QueueCreate(texture);
        renderer->Swap();
        const GLTexture* half = static_cast<const GLTexture*>(texture->GetGPUResource());
        ASSERT_NE(nullptr, half);
        EXPECT_EQ(c.opaque, half->IsOpaque()) << "format " << c.format << ", byte " << c.changed;
        EXPECT_EQ(c.opaqueWhite, half->IsOpaqueWhite()) << "format " << c.format << ", byte " << c.changed;
        // What GL draws into, the CPU never sees.
        half->MarkDrawnInto();
        EXPECT_FALSE(half->IsOpaque());
        EXPECT_FALSE(half->IsOpaqueWhite());
    }
}
