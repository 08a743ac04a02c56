// Masks nested one to three deep (pushed masks and a draw's own mask),
// drawn through the whole pipeline and compared with the product of the
// mask coverages computed here for every pixel.
#include "GLRenderFixture.h"

#include "Renderer/BlendMode.h"

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

const uint32_t kMaskSize = 8; // each mask texel covers 8x8 pixels

// Coverage byte of texel (x, y) of mask number mask: a hashed value, set to 255 on some cells and
// to 0 on others, the zero rule winning; Coverage(0, 0, 0) starts at 13, becomes 255, then 0,
// while Coverage(1, 1, 0) stays 147.
uint8_t Coverage(int mask, uint32_t x, uint32_t y)
{
    uint32_t v = (mask * 97 + x * 37 + y * 61 + 13) % 256;
    if ((x + y + mask) % 5 == 0)
    {
        v = 255;
    }
    if ((x * 3 + y + mask) % 7 == 0)
    {
        v = 0;
    }
    return (uint8_t)v;
}

const RGBA8 kColor = {200, 150, 100, 220};
const RGBA8 kBackground = {51, 102, 153, 255}; // (0.2, 0.4, 0.6, 1) exactly

} // anonymous namespace

class GLMaskTest : public GLRenderTest
{
protected:
    // Mask k as an 8x8 one-byte luminance texture, rows from y 0, texel (x, y) holding Coverage(k,
    // x, y); the fixture owns it.
    Texture* Mask(int k)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t y = 0; y < kMaskSize; y++)
        {
            for (uint32_t x = 0; x < kMaskSize; x++)
            {
                bytes.push_back(Coverage(k, x, y));
            }
        }
        return NewTexture(kMaskSize, kMaskSize, Texture::kLuminance, bytes.data());
    }

    // Content pixels to mask coordinates over the whole target.
    Uniform* MaskMatrix()
    {
        const float m[9] = {1.f / kWidth, 0, 0, 0, 1.f / kHeight, 0, 0, 0, 1};
        return NewUniform(Uniform::kMat3, m);
    }
};

TEST_F(GLMaskTest, NestedMasksMultiplyTheirCoverage)
{
    struct Case
    {
        int pushed;
        bool own; // the draw brings one more mask of its own
    } cases[] = {{1, false}, {2, false}, {3, false}, {0, true}, {2, true}};

    for (const Case& c : cases)
    {
        // Masks in effect for the full-screen draw; the draw's own mask takes index pushed, so the
        // masks are 0..depth-1 in every case.
        int depth = c.pushed + (c.own ? 1 : 0);
        BeginFrame(0.2f, 0.4f, 0.6f, 1.f);
        for (int k = 0; k < c.pushed; k++)
        {
            renderer->PushMask(Mask(k), MaskMatrix());
        }
        // A rectangle over the whole 64x64 target, so every pixel outside the corner is masked.
        RenderData data = Data(Rect(0, 0, kWidth, kHeight, kColor));
        if (c.own)
        {
            data.fMaskTexture = Mask(c.pushed);
            data.fMaskUniform = MaskMatrix();
        }
        Draw(data);
        // Masks are popped before the corner draw; a mask left on the stack would dim the corner.
        for (int k = 0; k < c.pushed; k++)
        {
            renderer->PopMask();
        }
        // Unmasked again: a corner drawn opaque.
        Draw(Data(Rect(0, 0, 8, 8, {10, 20, 30, 255})));
        EndFrame();

        std::vector<uint8_t> image = fContext.ReadImage();
        int wrong = 0;
        for (int y = 0; y < kHeight; y++)
        {
            for (int x = 0; x < kWidth; x++)
            {
                // The 8x8 corner was drawn last, unmasked and opaque, over whatever the masked
                // draw left there.
                RGBA8 expected = {10, 20, 30, 255};
                if (x >= 8 || y >= 8)
                {
                    float m = 1.f;
                    for (int k = 0; k < depth; k++)
                    {
                        // Pixel (x, y) lies in mask texel (x/8, y/8), and each mask in effect
                        // multiplies the coverage.
                        m *= Coverage(k, x / kMaskSize, y / kMaskSize) / 255.f;
                    }
                    // Expected as premultiplied source-over: every channel of the colour, alpha
                    // too, scaled by m, plus the background times 1 minus source alpha; with m 1,
                    // red is 200/255 + 0.2 * 35/255, which rounds to 207, and with m 0 the
                    // background shows.
                    const float s[4] = {kColor.r / 255.f * m, kColor.g / 255.f * m, kColor.b / 255.f * m,
                                        kColor.a / 255.f * m};
                    const float d[4] = {kBackground.r / 255.f, kBackground.g / 255.f, kBackground.b / 255.f,
                                        kBackground.a / 255.f};
                    uint8_t out[4];
                    for (int i = 0; i < 4; i++)
                    {
                        out[i] = (uint8_t)std::lround(std::min(1.f, s[i] + d[i] * (1 - s[3])) * 255.f);
                    }
                    expected = {out[0], out[1], out[2], out[3]};
                }
                RGBA8 seen = PixelAt(image, x, y);
                // Near allows one step per channel for rounding; only the first five misses of a
                // case are reported, but all are counted.
                if (!Near(expected, seen) && wrong++ < 5)
                {
                    ADD_FAILURE() << depth << " masks at (" << x << ", " << y << "): " << seen << " expected "
                                  << expected;
                }
            }
        }
        EXPECT_EQ(0, wrong) << depth << " masks (" << c.pushed << " pushed)";
    }
}
