// Rectangles drawn through the whole pipeline with every blend preset, in
// both flavours (straight and premultiplied alpha), and with the blend
// equations, read back and compared with the compositing formulas of each
// mode evaluated here per pixel.
#include "GLRenderFixture.h"

#include "Renderer/BlendMode.h"
#include "Renderer/RenderTypes.h"

#include <algorithm>
#include <string>

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

// A colour with each channel as a float in 0..1.
struct Colour
{
    float r, g, b, a;
};

Colour ToColour(RGBA8 c)
{
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}

RGBA8 ToBytes(Colour c)
{
    // Clamps to 0..1 before scaling and rounding, so out-of-range results saturate; for example
    // 0.5 * 255 = 127.5 rounds to 128 and 1.2 becomes 255.
    auto byte = [](float v) { return (uint8_t)std::lround(std::min(1.f, std::max(0.f, v)) * 255.f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Applies f(source channel, destination channel, source alpha,
// destination alpha) to the colour channels and to alpha (where the source
// and destination "colour" of the alpha channel are the alphas).
template <typename F>
Colour Each(Colour s, Colour d, F f)
{
    // Alpha goes through the same f with the alphas as the colours, which suits formulas that are
    // the same on every channel.
    return {f(s.r, d.r, s.a, d.a), f(s.g, d.g, s.a, d.a), f(s.b, d.b, s.a, d.a), f(s.a, d.a, s.a, d.a)};
}

// What compositing s over d gives with the blend type.
Colour Composite(RenderTypes::BlendType type, bool premultiplied, Colour s, Colour d)
{
    // Straight alpha: the source colour is weighted by its alpha here; types not handled in this
    // switch use the premultiplied formulas below.
    if (!premultiplied)
    {
        switch (type)
        {
            case RenderTypes::kNormal:
            case RenderTypes::kSrcOver:
            {
                Colour c = Each(s, d, [](float cs, float cd, float as, float) { return cs * as + cd * (1 - as); });
                // Each would give alpha as a.s * a.s + ..., so alpha is recomputed with the usual
                // over formula.
                c.a = s.a + d.a * (1 - s.a);
                return c;
            }
            case RenderTypes::kAdd:
                return Each(s, d, [](float cs, float cd, float as, float) { return cs * as + cd; });
            case RenderTypes::kScreen:
                return Each(s, d, [](float cs, float cd, float as, float) { return cs * as + cd * (1 - cs); });
            default: break; // multiply and the Porter-Duff operators: one formula for both
        }
    }
    switch (type)
    {
        case RenderTypes::kNormal:
        case RenderTypes::kSrcOver:
            // For example cs = 1, as = 0.75, cd = 0.2 gives 1 + 0.2 * 0.25 = 1.05, which ToBytes
            // clamps to 255.
            return Each(s, d, [](float cs, float cd, float as, float) { return cs + cd * (1 - as); });
        case RenderTypes::kAdd: return Each(s, d, [](float cs, float cd, float, float) { return cs + cd; });
        case RenderTypes::kScreen:
            return Each(s, d, [](float cs, float cd, float, float) { return cs + cd * (1 - cs); });
        case RenderTypes::kMultiply:
            return Each(s, d, [](float cs, float cd, float as, float) { return cs * cd + cd * (1 - as); });
        case RenderTypes::kClear: return {0, 0, 0, 0};
        case RenderTypes::kSrc: return s;
        case RenderTypes::kDst: return d;
        case RenderTypes::kDstOver:
            return Each(s, d, [](float cs, float cd, float, float ad) { return cs * (1 - ad) + cd; });
        case RenderTypes::kSrcIn: return Each(s, d, [](float cs, float, float, float ad) { return cs * ad; });
        case RenderTypes::kDstIn: return Each(s, d, [](float, float cd, float as, float) { return cd * as; });
        case RenderTypes::kSrcOut:
            return Each(s, d, [](float cs, float, float, float ad) { return cs * (1 - ad); });
        case RenderTypes::kDstOut:
            return Each(s, d, [](float, float cd, float as, float) { return cd * (1 - as); });
        case RenderTypes::kSrcAtop:
            return Each(s, d, [](float cs, float cd, float as, float ad) { return cs * ad + cd * (1 - as); });
        case RenderTypes::kDstAtop:
            return Each(s, d, [](float cs, float cd, float as, float ad) { return cs * (1 - ad) + cd * as; });
        case RenderTypes::kXor:
            return Each(s, d,
                        [](float cs, float cd, float as, float ad) { return cs * (1 - ad) + cd * (1 - as); });
        default: return s;
    }
}

// 0.2, 0.4, 0.6 and 0.8 times 255 give 51, 102, 153 and 204.
const RGBA8 kBackground = {51, 102, 153, 204}; // the clear colour below, in bytes
const RGBA8 kFirst = {255, 64, 0, 192};
const RGBA8 kSecond = {32, 128, 255, 128};

// Spots: background only, first rectangle only, second only, both.
const int kSpots[4][2] = {{1, 1}, {10, 30}, {50, 30}, {30, 30}};

} // anonymous namespace

class GLBlendTest : public GLRenderTest
{
protected:
    // Draws the two rectangles (one batch: same state) and returns the four
    // spots.
    std::vector<RGBA8> DrawPair(const BlendMode& mode, RenderTypes::BlendEquation equation)
    {
        // Clears to the colour kBackground stands for.
        BeginFrame(0.2f, 0.4f, 0.6f, 0.8f);
        RenderData first = Data(Rect(4, 8, 40, 56, kFirst), nullptr, mode);
        RenderData second = Data(Rect(24, 16, 60, 48, kSecond), nullptr, mode);
        // Both rectangles get the same equation so they share state and land in one batch.
        first.fBlendEquation = equation;
        second.fBlendEquation = equation;
        Draw(first);
        Draw(second);
        EndFrame();
        std::vector<RGBA8> spots;
        for (const auto& spot : kSpots)
        {
            spots.push_back(Pixel(spot[0], spot[1]));
        }
        return spots;
    }
};

TEST_F(GLBlendTest, EveryPresetInBothFlavoursMatchesItsCompositingFormula)
{
    for (bool premultiplied : {false, true})
    {
        // Walks every blend type below kCustom, in declaration order.
        for (int t = RenderTypes::kNormal; t < RenderTypes::kCustom; t++)
        {
            RenderTypes::BlendType type = (RenderTypes::BlendType)t;
            std::string name = std::string(RenderTypes::StringForBlendType(type)) +
                               (premultiplied ? " premultiplied" : " straight");
            std::vector<RGBA8> spots = DrawPair(BlendMode(type, premultiplied), RenderTypes::kAddEquation);

            // Spot 0 lies outside both rectangles, so it must keep the clear colour under any
            // mode.
            EXPECT_TRUE(Near(kBackground, spots[0])) << name << ": " << spots[0];
            // Expected values are composited over the measured background, so rounding in the
            // clear is not counted against the blend.
            RGBA8 first = ToBytes(Composite(type, premultiplied, ToColour(kFirst), ToColour(spots[0])));
            EXPECT_TRUE(Near(first, spots[1])) << name << ": " << spots[1] << " expected " << first;
            RGBA8 second = ToBytes(Composite(type, premultiplied, ToColour(kSecond), ToColour(spots[0])));
            EXPECT_TRUE(Near(second, spots[2])) << name << ": " << spots[2] << " expected " << second;
            // Over the first rectangle as it was actually stored.
            RGBA8 both = ToBytes(Composite(type, premultiplied, ToColour(kSecond), ToColour(spots[1])));
            EXPECT_TRUE(Near(both, spots[3])) << name << ": " << spots[3] << " expected " << both;
        }
    }
}

TEST_F(GLBlendTest, EquationsSubtractReverseAndSwitchBlendingOff)
{
    // Premultiplied normal factors: source 1, destination 1 - source alpha.
    struct Case
    {
        RenderTypes::BlendEquation equation;
        // Captureless lambdas convert to this plain function pointer.
        Colour (*formula)(Colour s, Colour d);
    } cases[] = {
        {RenderTypes::kSubtractEquation,
         [](Colour s, Colour d) {
             // Results below zero are clamped to zero by ToBytes.
             return Each(s, d, [](float cs, float cd, float as, float) { return cs - cd * (1 - as); });
         }},
        {RenderTypes::kReverseSubtractEquation,
         [](Colour s, Colour d) {
             return Each(s, d, [](float cs, float cd, float as, float) { return cd * (1 - as) - cs; });
         }},
        {RenderTypes::kDisabledEquation, [](Colour s, Colour) { return s; }},
        {RenderTypes::kAddEquation,
         [](Colour s, Colour d) { return Composite(RenderTypes::kNormal, true, s, d); }},
    };
    for (const Case& c : cases)
    {
        // Every case uses premultiplied normal factors, so only the equation changes between them.
        std::vector<RGBA8> spots = DrawPair(BlendMode(RenderTypes::kNormal, true), c.equation);
        const char* name = RenderTypes::StringForBlendEquation(c.equation);
        EXPECT_TRUE(Near(kBackground, spots[0])) << name << ": " << spots[0];
        RGBA8 first = ToBytes(c.formula(ToColour(kFirst), ToColour(spots[0])));
        EXPECT_TRUE(Near(first, spots[1])) << name << ": " << spots[1] << " expected " << first;
        // The second rectangle is checked only where it overlaps the first, against the first as
        // stored.
        RGBA8 both = ToBytes(c.formula(ToColour(kSecond), ToColour(spots[1])));
        EXPECT_TRUE(Near(both, spots[3])) << name << ": " << spots[3] << " expected " << both;
    }
}
