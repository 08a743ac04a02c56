// Effects whose result is a formula of the pixels, drawn on the GPU over a
// small test picture (nearest filtering, one texel per pixel) and compared
// per pixel with the same formula evaluated here; and the blur passes
// compared with a convolution by their Gaussian weights.
#include "KernelFixture.h"

#include <cmath>
#include <functional>

using namespace Kel;
using KelTest::KernelDefinition;
using KelTest::KernelTest;
using KelTest::KernelValues;
using KelTest::RGBA8;

namespace
{

// Side of the square test pictures and of the drawn area. Apply crops the top left kSize x kSize
// pixels, and Picture::At clamps coordinates to 0..15.
const int kSize = 16;

// Float RGBA in 0..1, holding the pictures' premultiplied values as stored. The arithmetic is per
// component so that expected formulas read like the kernels they check.
struct Colour
{
    float r, g, b, a;

    // Every operator combines all four channels, alpha included. Adding two opaque colours gives
    // alpha 2, which only the later Clamp01 or ToBytes brings back to 1.
    Colour operator+(Colour o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Colour operator-(Colour o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Colour operator*(Colour o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Colour operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
};

float Clamp01(float v)
{
    return std::min(1.f, std::max(0.f, v));
}

// Unclamped linear interpolation, so a t above 1 extrapolates. For example, Mix(0.5, 0.3, 1.6) =
// 0.5 - 0.2 * 1.6 = 0.18, which is how contrast and saturate push values away from a centre.
float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Hermite ramp from 0 at e0 to 1 at e1. For example, Smoothstep(0.4, 0.8, 0.6) has t = 0.5 and
// gives 0.25 * 2 = 0.5.
float Smoothstep(float e0, float e1, float x)
{
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Applies f to all four channels, alpha included. It is used to clamp whole colours and to
// threshold hard mix.
template <typename F> Colour Each(Colour c, F f)
{
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

template <typename F> Colour Each2(Colour x, Colour y, F f)
{
    return {f(x.r, y.r), f(x.g, y.g), f(x.b, y.b), f(x.a, y.a)};
}

// Replaces only the colour channels and keeps c's alpha, as most filters leave coverage untouched.
Colour WithRGB(Colour c, float r, float g, float b)
{
    return {r, g, b, c.a};
}

// The weights sum to 1. They are applied directly to the stored premultiplied values, with no
// division by alpha.
float Luminance(Colour c)
{
    return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
}

// A picture with pixels (x, y) as texels (x, y).
struct Picture
{
    // kSize * kSize texels of four bytes each, in rows from top to bottom.
    std::vector<uint8_t> bytes;

    // Converts bytes to 0..1. Coordinates outside the picture read the nearest edge texel, so
    // At(-2, 3) reads (0, 3); neighbourhood formulas rely on this at the borders.
    Colour At(int x, int y) const
    {
        x = std::min(kSize - 1, std::max(0, x)); // clamp to edge
        y = std::min(kSize - 1, std::max(0, y));
        // Row-major offset: texel (x, y) starts at byte (y * 16 + x) * 4.
        const uint8_t* p = &bytes[((size_t)y * kSize + x) * 4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }

    // Nearest sampling at a texture coordinate.
    Colour Sample(float u, float v) const { return At((int)std::floor(u * kSize), (int)std::floor(v * kSize)); }
};

// Mixed colours, the last two rows translucent (premultiplied).
Picture BasePicture()
{
    Picture p;
    p.bytes.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; y++)
    {
        for (int x = 0; x < kSize; x++)
        {
            uint8_t* q = &p.bytes[((size_t)y * kSize + x) * 4];
            // Rows 14 and 15 are translucent, with alpha cycling 96, 136, 176 along x; all other
            // rows are opaque.
            int a = y >= kSize - 2 ? 96 + 40 * (x % 3) : 255;
            // Each channel wraps at 256 to spread values over the whole range. For example, at
            // (15, 15) red is (255 + 45) % 256 = 44.
            int r = (x * 17 + y * 3) % 256, g = (y * 16 + x * 5) % 256, b = (x * y * 7 + 40) % 256;
            // Premultiplies with truncating integer division. For example, r = 200 and a = 96
            // store 200 * 96 / 255 = 75.
            q[0] = (uint8_t)(r * a / 255);
            q[1] = (uint8_t)(g * a / 255);
            q[2] = (uint8_t)(b * a / 255);
            q[3] = (uint8_t)a;
        }
    }
    return p;
}

Picture BlendPicture()
{
    // Column 0 has alpha 160 while its colour bytes are left unscaled. Every other texel is
    // opaque.
    Picture p;
    p.bytes.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; y++)
    {
        for (int x = 0; x < kSize; x++)
        {
            uint8_t* q = &p.bytes[((size_t)y * kSize + x) * 4];
            q[0] = (uint8_t)((x * 29 + y * 11 + 13) % 256);
            // 255 - 13 * 15 = 60 is the smallest value before the modulo, so the operand is never
            // negative.
            q[1] = (uint8_t)((255 - x * 13 + y * 7) % 256);
            q[2] = (uint8_t)((y * 23 + 90) % 256);
            q[3] = (uint8_t)(x == 0 ? 160 : 255);
        }
    }
    return p;
}

// One pixel's inputs to an expected formula. base and blend are texel (x, y) of each picture.
// picture points at the base picture, for formulas that read neighbours or move coordinates.
struct Px
{
    int x, y;
    float u, v; // texture coordinate of the pixel's centre
    Colour base, blend;
    const Picture* picture;
};

// One draw and its check. values override parameter defaults by name, tint becomes the rectangle's
// vertex colour, and tolerance is the per-channel byte difference passed to Near.
struct Case
{
    const char* effect; // category_name
    KernelValues values;
    // Returns the colour before any tint; the test multiplies in the tint unless the effect is on
    // its untinted list.
    std::function<Colour(const Px&)> expected;
    RGBA8 tint;
    // Samplers give colours at low precision (16-bit floats on this GPU),
    // which divisions by 1 - blend magnify.
    int tolerance = 3;
};

// An expected colour with a negative alpha matches anything: pixels whose
// result flips between two far apart values on a rounding difference.
const Colour kAnything = {0, 0, 0, -1};

const RGBA8 kWhite = {255, 255, 255, 255};
const RGBA8 kTint = {128, 255, 64, 255};

// Converts to 0..1. kTint therefore scales red by 128/255 (about 0.502) and blue by 64/255, and
// leaves green and alpha unchanged.
Colour TintOf(RGBA8 t)
{
    return {t.r / 255.f, t.g / 255.f, t.b / 255.f, t.a / 255.f};
}

// Composites: mix(base, result, alpha) with result per channel.
std::function<Colour(const Px&)> Composite(std::function<Colour(Colour, Colour)> result, float alpha = 1.f)
{
    // Captures result and alpha by value because the returned function outlives this call.
    return [=](const Px& p)
    {
        Colour r = result(p.base, p.blend);
        // Mixes every channel, alpha included. alpha 1 yields the blend result alone; alpha 0.5
        // with base 0.2 and result 0.6 yields 0.4.
        return Each2(p.base, r, [&](float b, float x) { return Mix(b, x, alpha); });
    };
}

float Burn(float base, float blend)
{
    // The 0.00001 floor keeps blend 0 from dividing by zero; then every base below 1 clamps to 0.
    // For example, base 0.6 and blend 0.8 give 1 - 0.4 / 0.8 = 0.5.
    return Clamp01(1 - (1 - base) / std::max(blend, 0.00001f));
}

float Dodge(float base, float blend)
{
    // For example, base 0.3 and blend 0.4 give 0.3 / 0.6 = 0.5. With blend 1 the floor makes any
    // nonzero base clamp to 1.
    return Clamp01(base / std::max(1 - blend, 0.00001f));
}

// The branch is chosen once per pixel from the blend's luminance, not per channel. The blend is
// then stretched: 0.3 burns with 0.6, and 0.8 dodges with 0.6.
Colour VividLight(Colour base, Colour blend)
{
    if (Luminance(blend) <= 0.5f)
    {
        return Each2(base, blend, [](float a, float b) { return Burn(a, 2 * b); });
    }
    return Each2(base, blend, [](float a, float b) { return Dodge(a, 2 * (b - 0.5f)); });
}

Colour Normal(Colour blend)
{
    // Maps the blend's colour from 0..1 to a vector in -1..1, with r, g, b as x, y, z. The
    // result's alpha is 0 and unused.
    float x = 2 * blend.r - 1, y = 2 * blend.g - 1, z = 2 * blend.b - 1;
    float n = std::sqrt(x * x + y * y + z * z);
    return {x / n, y / n, z / n, 0};
}

// Each entry is effect, values, expected formula, tint and an optional tolerance. Several effects
// appear twice, with defaults and with chosen values, or with two tints.
std::vector<Case> Cases()
{
    // The Levels white and black points that the default-settings case expects, as fractions of a
    // byte.
    const float kLevelsWhite = 215.f / 255.f, kLevelsBlack = 144.f / 255.f;
    // Column-major, as the uniform takes it.
    const std::vector<float> matrix = {0.5f, 0.2f, 0.1f, 0.f, 0.3f, 0.6f, 0.f, 0.2f,
                                       0.f,  0.1f, 0.9f, 0.f, 0.f,  0.f,  0.f, 1.f};
    // Added to each output channel, alpha included, before clamping.
    const std::vector<float> bias = {0.1f, -0.05f, 0.f, 0.f};
    // Four coefficients per channel, constant term first. Red is 0.1 + 0.5c + 0.3c², green is c -
    // 0.5c² + 0.4c³, blue is c², and alpha is c unchanged.
    const std::vector<float> poly = {0.1f, 0.5f, 0.3f, 0.f, 0.f, 1.f, -0.5f, 0.4f,
                                     0.f,  0.f,  1.f,  0.f, 0.f, 1.f, 0.f,   0.f};

    return {
        // Pass-through effects at their neutral settings.
        {"filter_swirl", {}, [](const Px& p) { return p.base; }, kWhite},
        {"filter_bulge", {}, [](const Px& p) { return p.base; }, kWhite},
        {"filter_straighten",
         {{"angle", {90}}},
         [](const Px& p) { return p.picture->At(kSize - 1 - p.y, p.x); },
         kWhite},

        // Zoom blur's weights sum to 1, and sharpening finds no difference
        // inside one texel; neither applies the tint.
        {"filter_zoomBlur", {{"intensity", {0}}}, [](const Px& p) { return p.base; }, kTint},
        {"filter_sharpenLuminance", {}, [](const Px& p) { return p.base; }, kTint},

        {"filter_color", {}, [](const Px&) { return TintOf(kTint); }, kTint},
        {"filter_invert",
         {},
         [](const Px& p) { return WithRGB(p.base, p.base.a - p.base.r, p.base.a - p.base.g, p.base.a - p.base.b); },
         kWhite},
        {"filter_invert",
         {},
         [](const Px& p) { return WithRGB(p.base, p.base.a - p.base.r, p.base.a - p.base.g, p.base.a - p.base.b); },
         kTint},
        {"filter_grayscale",
         {},
         [](const Px& p)
         {
             float l = Luminance(p.base);
             return WithRGB(p.base, l, l, l);
         },
         kWhite},
        {"filter_posterize",
         {},
         [](const Px& p)
         {
             // Four levels per channel. The 0.5/255 term shifts each step down by half a byte
             // level. For example, c = 0.6 gives floor(2.402) / 4 = 0.5.
             auto f = [](float c) { return std::floor(4 * c + 0.5f / 255) / 4; };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kWhite},
        {"filter_posterize",
         {{"colorsPerChannel", {3}}},
         [](const Px& p)
         {
             // Three levels per channel: c = 0.7 gives floor(2.102) / 3 = 2/3.
             auto f = [](float c) { return std::floor(3 * c + 0.5f / 255) / 3; };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kWhite},
        {"filter_exposure",
         {{"exposure", {1}}},
         [](const Px& p)
         { return WithRGB(p.base, Clamp01(2 * p.base.r), Clamp01(2 * p.base.g), Clamp01(2 * p.base.b)); },
         kWhite},
        {"filter_exposure",
         {{"exposure", {-1.5f}}},
         [](const Px& p)
         {
             // Scales by 2 to the power of the exposure, about 0.354 here. Scaling down needs no
             // clamp.
             float k = std::pow(2.f, -1.5f);
             return WithRGB(p.base, k * p.base.r, k * p.base.g, k * p.base.b);
         },
         kWhite},
        {"filter_contrast",
         {{"contrast", {1.6f}}},
         [](const Px& p)
         {
             // Stretches away from mid grey: 0.3 becomes 0.18, and 0.8 becomes 0.98 before
             // clamping.
             auto f = [](float c) { return Clamp01(Mix(0.5f, c, 1.6f)); };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kWhite},
        {"filter_brightness",
         {{"intensity", {0.3f}}},
         [](const Px& p)
         {
             // The offset is scaled by alpha so the colour stays premultiplied: opaque pixels gain
             // 0.3, and alpha 96/255 pixels gain about 0.113. Values above 1 are clamped by the
             // tint step of the test.
             float k = 0.3f * p.base.a;
             return WithRGB(p.base, p.base.r + k, p.base.g + k, p.base.b + k);
         },
         kWhite},
        {"filter_saturate",
         {{"intensity", {2.5f}}},
         [](const Px& p)
         {
             // Extrapolates 2.5 times away from the pixel's luminance, then clamps each channel.
             float l = Luminance(p.base);
             auto f = [&](float c) { return Clamp01(Mix(l, c, 2.5f)); };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kWhite},
        {"filter_desaturate",
         {{"intensity", {0.7f}}},
         [](const Px& p)
         {
             // Moves 70% of the way toward luminance. As this is interpolation, the values stay
             // within range without a clamp.
             float l = Luminance(p.base);
             auto f = [&](float c) { return Mix(c, l, 0.7f); };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kWhite},
        {"filter_colorMatrix",
         {{"coefficients", matrix}, {"bias", bias}},
         [=](const Px& p)
         {
             // Alpha is the fourth input and output. out[i] sums the four inputs against the four
             // consecutive matrix entries starting at i * 4, plus the bias.
             const float c[4] = {p.base.r, p.base.g, p.base.b, p.base.a};
             float out[4];
             for (int i = 0; i < 4; i++)
             {
                 out[i] = bias[i];
                 for (int k = 0; k < 4; k++)
                 {
                     out[i] += c[k] * matrix[i * 4 + k];
                 }
             }
             return Each(Colour{out[0], out[1], out[2], out[3]}, Clamp01);
         },
         kWhite},
        {"filter_colorPolynomial",
         {{"coefficients", poly}},
         [=](const Px& p)
         {
             const float c[4] = {p.base.r, p.base.g, p.base.b, p.base.a};
             float out[4];
             for (int i = 0; i < 4; i++)
             {
                 const float* k = &poly[i * 4];
                 // Each channel is a cubic in its own value only; no channel reads another.
                 out[i] = Clamp01(k[0] + k[1] * c[i] + k[2] * c[i] * c[i] + k[3] * c[i] * c[i] * c[i]);
             }
             return Colour{out[0], out[1], out[2], out[3]};
         },
         kWhite},
        // Levels does not apply the tint.
        {"filter_levels",
         {},
         [=](const Px& p)
         {
             // Maps black..white to 0..1, clamps, then raises to 1/1.06. The second Levels case
             // shows the exponent is the reciprocal of gamma.
             auto f = [&](float c)
             { return std::pow(Clamp01((c - kLevelsBlack) / (kLevelsWhite - kLevelsBlack)), 1 / 1.06f); };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kTint},
        {"filter_levels",
         {{"white", {0.9f}}, {"black", {0.1f}}, {"gamma", {0.5f}}},
         [](const Px& p)
         {
             // With gamma 0.5 the exponent is 2: c = 0.5 gives (0.4 / 0.8)² = 0.25.
             auto f = [](float c) { return std::pow(Clamp01((c - 0.1f) / 0.8f), 2.f); };
             return WithRGB(p.base, f(p.base.r), f(p.base.g), f(p.base.b));
         },
         kWhite},
        {"filter_sepia",
         {{"intensity", {0.6f}}},
         [](const Px& p)
         {
             // Luminance is taken on unpremultiplied colour. Zero alpha is guarded to 0.
             float l = p.base.a > 0 ? (0.22f * p.base.r + 0.707f * p.base.g + 0.071f * p.base.b) / p.base.a : 0;
             l = Clamp01(l);
             // The tone runs from (0.2, 0.05, 0) at black to (1, 0.9, 0.5) at white and is
             // premultiplied again before the 60% mix.
             float t[3] = {Mix(0.2f, 1.f, l) * p.base.a, Mix(0.05f, 0.9f, l) * p.base.a, Mix(0.f, 0.5f, l) * p.base.a};
             return WithRGB(p.base, Mix(p.base.r, t[0], 0.6f), Mix(p.base.g, t[1], 0.6f), Mix(p.base.b, t[2], 0.6f));
         },
         kWhite},
        {"filter_duotone",
         {},
         [](const Px& p)
         {
             // Luminance is unpremultiplied here, unlike Luminance alone.
             float l = Clamp01(p.base.a > 0 ? Luminance(p.base) / p.base.a : 0);
             Colour dark = {0, 0, 0.5f, 1}, light = {1, 0, 0, 1};
             // Multiplying the whole colour by alpha also sets the output alpha to the base alpha,
             // because both tones are opaque.
             return Each2(dark, light, [&](float d, float li) { return Mix(d, li, l); }) * p.base.a;
         },
         kWhite},
        {"filter_monotone",
         {{"r", {0.8f}}, {"g", {0.4f}}, {"b", {0.2f}}, {"a", {0.75f}}},
         [](const Px& p)
         {
             float l = Luminance(p.base);
             auto f = [&](float c, float tone)
             {
                 // Overlays the tone against luminance. For example, l = 0.25 with tone 0.8 gives
                 // 0.4; the result is then mixed 75% into the pixel, with alpha unchanged.
                 float o = l < 0.5f ? 2 * l * tone : 1 - 2 * (1 - l) * (1 - tone);
                 return Mix(c, o, 0.75f);
             };
             return WithRGB(p.base, f(p.base.r, 0.8f), f(p.base.g, 0.4f), f(p.base.b, 0.2f));
         },
         kWhite},
        {"filter_step",
         {},
         [](const Px& p)
         {
             Colour lower = {0.1f, 0.5f, 1, 1}, higher = {0, 0, 1, 1};
             // Thresholds on red alone. Red below 0.25 gives transparent black, 0.25 up to 0.5
             // gives the lower colour, and 0.5 or more gives the higher colour.
             return p.base.r >= 0.5f ? higher : p.base.r >= 0.25f ? lower : Colour{0, 0, 0, 0};
         },
         kWhite},
        {"filter_chromaKey",
         {{"color", {0.2f, 0.8f, 0.3f, 1}}, {"sensitivity", {0.1f}}, {"smoothing", {0.15f}}},
         [](const Px& p)
         {
             // Red- and blue-difference chroma of a colour, with luma removed.
             auto crcb = [](float r, float g, float b, float& cr, float& cb)
             {
                 float y = 0.2989f * r + 0.5866f * g + 0.1145f * b;
                 cr = 0.7132f * (r - y);
                 cb = 0.5647f * (b - y);
             };
             float cr, cb, kr, kb;
             crcb(p.base.r, p.base.g, p.base.b, cr, cb);
             crcb(0.2f, 0.8f, 0.3f, kr, kb);
             float d = std::hypot(cr - kr, cb - kb);
             // Distances up to the sensitivity (0.1) remove the pixel entirely, alpha included. At
             // 0.25, sensitivity plus smoothing, and beyond, the pixel is kept whole.
             return p.base * Smoothstep(0.1f, 0.25f, d);
         },
         kWhite},
        {"filter_vignette",
         {{"radius", {0.5f}}},
         [](const Px& p)
         {
             // Darkening starts at distance 0.4 from the centre and is complete at 0.8. For the
             // corner pixel centre, (1/32, 1/32) is at about 0.663, which keeps k of about 0.27.
             float k = 1 - Smoothstep(0.4f, 0.8f, std::hypot(p.u - 0.5f, p.v - 0.5f));
             return WithRGB(p.base, p.base.r * k, p.base.g * k, p.base.b * k);
         },
         kWhite},
        {"filter_vignetteMask",
         {},
         [](const Px& p) { return p.base * Smoothstep(0.25f, 0.8f, std::hypot(p.u - 0.5f, p.v - 0.5f)); },
         kWhite},
        {"filter_linearWipe",
         {{"direction", {0, 1}}, {"progress", {0.4f}}, {"smoothness", {0.25f}}},
         [](const Px& p)
         {
             // The edge is progress * (1 + smoothness) - smoothness = 0.25. With direction (0, 1),
             // rows with v below 0.25 vanish and rows from v = 0.5 on are unchanged.
             float edge = 0.4f * 1.25f - 0.25f;
             return p.base * Smoothstep(edge, edge + 0.25f, p.v);
         },
         kWhite},
        {"filter_iris",
         {{"aperture", {0.6f}}, {"smoothness", {0.1f}}, {"center", {0.4f, 0.5f}}},
         [](const Px& p)
         {
             // Radii are fractions of sqrt 2: outer is about 0.849 and inner about 0.707. On this
             // grid only the right-hand corners, about 0.737 from (0.4, 0.5), fade, keeping about
             // 89%.
             float reach = std::sqrt(2.f);
             float outer = 0.6f * reach, inner = outer - 0.1f * reach;
             return p.base * (1 - Smoothstep(inner, outer, std::hypot(p.u - 0.4f, p.v - 0.5f)));
         },
         kWhite},
        {"filter_colorChannelOffset",
         {{"xTexels", {2}}, {"yTexels", {1}}},
         [](const Px& p) {
             // Red comes from two texels left and one up, blue from two right and one down, both
             // clamped at the borders. Green and alpha are the pixel's own.
             return Colour{p.picture->At(p.x - 2, p.y - 1).r, p.base.g, p.picture->At(p.x + 2, p.y + 1).b, p.base.a};
         },
         kWhite},
        {"filter_pixelate",
         {{"numPixels", {5}}},
         [](const Px& p) { return p.picture->At(p.x / 5 * 5 + 2, p.y / 5 * 5 + 2); },
         kWhite},
        {"filter_emboss",
         {{"intensity", {0.5f}}},
         [](const Px& p)
         {
             // Difference of the two diagonal neighbours, averaged over rgb and scaled by 5 and
             // the intensity around mid grey. The result is then premultiplied by the pixel's
             // alpha.
             Colour d = p.picture->At(p.x - 1, p.y - 1) - p.picture->At(p.x + 1, p.y + 1);
             float grey = Clamp01(0.5f + (d.r + d.g + d.b) / 3 * 5 * 0.5f);
             return Colour{grey * p.base.a, grey * p.base.a, grey * p.base.a, p.base.a};
         },
         kWhite},
        // Median does not apply the tint.
        {"filter_median",
         {},
         [](const Px& p)
         {
             // Each colour channel is treated on its own over the clamped 3 x 3 neighbourhood.
             // nth_element at index 4 of the nine values is their median; the output may combine
             // channels from different texels.
             float out[3];
             for (int c = 0; c < 3; c++)
             {
                 std::vector<float> v;
                 for (int j = -1; j <= 1; j++)
                 {
                     for (int i = -1; i <= 1; i++)
                     {
                         Colour n = p.picture->At(p.x + i, p.y + j);
                         v.push_back(c == 0 ? n.r : c == 1 ? n.g : n.b);
                     }
                 }
                 std::nth_element(v.begin(), v.begin() + 4, v.end());
                 out[c] = v[4];
             }
             return WithRGB(p.base, out[0], out[1], out[2]);
         },
         kTint},
        {"filter_woodCut",
         {{"intensity", {0.4f}}},
         [](const Px& p)
         {
             auto r = [&](int i, int j) { return p.picture->At(p.x + i, p.y + j).r; };
             // Sobel gradients of the red channel over the clamped 3 x 3 neighbourhood.
             float gx = (r(1, -1) + 2 * r(1, 0) + r(1, 1)) - (r(-1, -1) + 2 * r(-1, 0) + r(-1, 1));
             float gy = (r(-1, 1) + 2 * r(0, 1) + r(1, 1)) - (r(-1, -1) + 2 * r(0, -1) + r(1, -1));
             // Squared magnitude above 0.16, that is, a gradient larger than 0.4, gives white;
             // anything else gives black, premultiplied by alpha.
             float w = gx * gx + gy * gy > 0.16f ? 1.f : 0.f;
             return Colour{w * p.base.a, w * p.base.a, w * p.base.a, p.base.a};
         },
         kWhite},

        {"composite_add", {}, Composite([](Colour a, Colour b) { return a + b; }), kWhite},
        {"composite_add", {{"alpha", {0.5f}}}, Composite([](Colour a, Colour b) { return a + b; }, 0.5f), kWhite},
        {"composite_average", {}, Composite([](Colour a, Colour b) { return (a + b) * 0.5f; }), kWhite},
        {"composite_colorBurn", {}, Composite([](Colour a, Colour b) { return Each2(a, b, Burn); }), kWhite, 8},
        {"composite_colorDodge", {}, Composite([](Colour a, Colour b) { return Each2(a, b, Dodge); }), kWhite, 8},
        {"composite_darken",
         {},
         Composite([](Colour a, Colour b) { return Each2(a, b, [](float x, float y) { return std::min(x, y); }); }),
         kWhite},
        {"composite_lighten",
         {},
         Composite([](Colour a, Colour b) { return Each2(a, b, [](float x, float y) { return std::max(x, y); }); }),
         kWhite},
        {"composite_difference",
         {},
         Composite([](Colour a, Colour b) { return Each2(a, b, [](float x, float y) { return std::fabs(y - x); }); }),
         kWhite},
        {"composite_exclusion", {}, Composite([](Colour a, Colour b) { return a + b - a * b * 2.f; }), kWhite},
        {"composite_multiply", {{"alpha", {0.7f}}}, Composite([](Colour a, Colour b) { return a * b; }, 0.7f), kWhite},
        {"composite_negation",
         {},
         Composite([](Colour a, Colour b)
                   { return Each2(a, b, [](float x, float y) { return 1 - std::fabs(1 - x - y); }); }),
         kWhite},
        {"composite_phoenix",
         {},
         Composite([](Colour a, Colour b)
                   { return Each2(a, b, [](float x, float y) { return std::min(x, y) - std::max(x, y) + 1; }); }),
         kWhite},
        {"composite_screen",
         {},
         Composite([](Colour a, Colour b)
                   { return Each2(a, b, [](float x, float y) { return 1 - (1 - x) * (1 - y); }); }),
         kWhite},
        {"composite_subtract",
         {},
         Composite([](Colour a, Colour b)
                   { return Each2(a, b, [](float x, float y) { return std::max(x + y - 1, 0.f); }); }),
         kWhite},
        {"composite_overlay",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 // Overlay picks its branch from the base's luminance for the whole pixel.
                 bool low = Luminance(a) <= 0.5f;
                 return Each2(a, b, [&](float x, float y) { return low ? 2 * x * y : 1 - 2 * (1 - y) * (1 - x); });
             }),
         kWhite},
        {"composite_hardLight",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 // Hard light uses the same two formulas as overlay but picks the branch from the
                 // blend's luminance.
                 bool low = Luminance(b) <= 0.5f;
                 return Each2(a, b, [&](float x, float y) { return low ? 2 * x * y : 1 - 2 * (1 - y) * (1 - x); });
             }),
         kWhite},
        {"composite_softLight",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 bool low = Luminance(b) <= 0.5f;
                 return Each2(a, b,
                              [&](float x, float y) {
                                  return low ? 2 * x * y + x * x * (1 - 2 * y)
                                             : std::sqrt(x) * (2 * y - 1) + 2 * x * (1 - y);
                              });
             }),
         kWhite},
        {"composite_linearLight",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 // Both branches are x + 2y - 1. Only the low branch is floored at 0; the high
                 // branch is left to the clamp at the tint step.
                 bool low = Luminance(b) <= 0.5f;
                 return Each2(
                     a, b, [&](float x, float y) { return low ? std::max(x + 2 * y - 1, 0.f) : x + 2 * (y - 0.5f); });
             }),
         kWhite},
        {"composite_pinLight",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 bool low = Luminance(b) <= 0.5f;
                 return Each2(a, b,
                              [&](float x, float y) { return low ? std::min(x, 2 * y) : std::max(x, 2 * (y - 0.5f)); });
             }),
         kWhite},
        {"composite_reflect",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 // A blend luminance of 1 or more returns the blend unchanged. Otherwise each
                 // channel is base² / (1 - blend), with 1 - blend floored and the result capped at
                 // 1.
                 if (Luminance(b) >= 1)
                 {
                     return b;
                 }
                 return Each2(a, b, [](float x, float y) { return std::min(x * x / std::max(1 - y, 0.00001f), 1.f); });
             }),
         kWhite,
         8},
        {"composite_glow",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 // Reflect with the roles of base and blend exchanged.
                 if (Luminance(a) >= 1)
                 {
                     return a;
                 }
                 return Each2(a, b, [](float x, float y) { return std::min(y * y / std::max(1 - x, 0.00001f), 1.f); });
             }),
         kWhite,
         8},
        {"composite_vividLight", {}, Composite(VividLight), kWhite, 8},
        {"composite_hardMix",
         {},
         Composite(
             [](Colour a, Colour b)
             {
                 // Hard mix thresholds vivid light at 0.5. Channels within 0.03 of the threshold
                 // can flip between 0 and 1 on a rounding difference, so such pixels accept
                 // anything.
                 Colour v = VividLight(a, b);
                 for (float c : {v.r, v.g, v.b, v.a})
                 {
                     if (std::fabs(c - 0.5f) < 0.03f)
                     {
                         // Composite mixes with alpha 1, which yields this result unchanged, so
                         // its -1 alpha reaches the test's check.
                         return kAnything;
                     }
                 }
                 return Each(v, [](float c) { return c >= 0.5f ? 1.f : 0.f; });
             }),
         kWhite},
        {"composite_yuv420f",
         {},
         [](const Px& p)
         {
             // Luma comes from the base's red, and Cb and Cr from the blend's red and green around
             // 0.5. The output is always opaque.
             float y = p.base.r, cb = p.blend.r - 0.5f, cr = p.blend.g - 0.5f;
             return Colour{Clamp01(y + 1.57481f * cr), Clamp01(y - 0.18732f * cb - 0.46813f * cr),
                           Clamp01(y + 1.8556f * cb), 1};
         },
         kWhite},
        {"composite_normalMapWith1DirLight",
         {{"dirLightColor", {1, 0.8f, 0.6f, 0.9f}},
          {"dirLightDirection", {0.3f, 0.5f, 0.8f}},
          {"ambientLightIntensity", {0.1f}}},
         [](const Px& p)
         {
             Colour n = Normal(p.blend);
             float l = std::sqrt(0.3f * 0.3f + 0.5f * 0.5f + 0.8f * 0.8f);
             // Diffuse term from the normal against the normalised light direction, floored at 0,
             // plus the 0.1 ambient.
             float k = std::max((0.3f * n.r + 0.5f * n.g + 0.8f * n.b) / l, 0.f) + 0.1f;
             // Each channel is scaled by the light colour's matching component and by its fourth
             // component, 0.9, as intensity. Alpha is kept.
             return Colour{Clamp01(p.base.r * 0.9f * k), Clamp01(p.base.g * 0.8f * 0.9f * k),
                           Clamp01(p.base.b * 0.6f * 0.9f * k), p.base.a};
         },
         kWhite},
        {"composite_normalMapWith1PointLight",
         {{"pointLightPos", {0.3f, 0.6f, 0.4f}},
          {"ambientLightIntensity", {0.05f}},
          {"attenuationFactors", {0.5f, 1, 2}}},
         [](const Px& p)
         {
             Colour n = Normal(p.blend);
             // Direction from the pixel, at height 0, to the light at (0.3, 0.6, 0.4).
             float dx = 0.3f - p.u, dy = 0.6f - p.v, dz = 0.4f;
             float d = std::sqrt(dx * dx + dy * dy + dz * dz);
             // Attenuation is 1 / (0.5 + d + 2d²). Directly under the light d = 0.4, giving 1 /
             // 1.22.
             float diffuse = std::max((dx * n.r + dy * n.g + dz * n.b) / d, 0.f) / (0.5f + d + 2 * d * d);
             float k = diffuse + 0.05f;
             return Colour{Clamp01(p.base.r * k), Clamp01(p.base.g * k), Clamp01(p.base.b * k), p.base.a};
         },
         kWhite},

        {"generator_checkerboard",
         {{"xStep", {4}}, {"yStep", {2}}},
         [](const Px& p)
         {
             // Four cells across and two down; an even cell sum is red. For example, pixel (5, 9)
             // lies in cell (1, 1), so it is red.
             int cells = (int)std::floor(p.u * 4) + (int)std::floor(p.v * 2);
             return cells % 2 == 0 ? Colour{1, 0, 0, 1} : Colour{0, 0, 1, 1};
         },
         kWhite},
        {"generator_linearGradient",
         {},
         [](const Px& p)
         {
             // A diagonal ramp from red at the top left to blue at the bottom right.
             float t = Clamp01((p.u + p.v) / 2);
             return Colour{1 - t, 0, t, 1};
         },
         kWhite},
        {"generator_radialGradient",
         {{"aspectRatio", {2}}},
         [](const Px& p)
         {
             // x distances are doubled by the aspect ratio. Centre pixel (7, 7) is about 0.07
             // away, below 0.125, so it is pure red.
             float d = std::hypot((p.u - 0.5f) * 2, p.v - 0.5f);
             float t = Clamp01((d - 0.125f) / 0.125f);
             return Colour{1 - t, 0, t, 1};
         },
         kTint},
    };
}

class KernelFormulaTest : public KernelTest
{
protected:
    static RGBA8 ToBytes(Colour c)
    {
        // Clamps, then rounds half away from zero: 0.5 becomes 127.5, which becomes 128.
        auto byte = [](float v) { return (uint8_t)std::lround(Clamp01(v) * 255.f); };
        return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    }

    // Compares a drawn kSize x kSize image with expected per pixel; reports
    // the first few differences.
    void Compare(const std::string& what, const std::vector<uint8_t>& image,
                 const std::function<Colour(int x, int y)>& expected, int tolerance)
    {
        // Differences are still found after four, but only the first four are reported, to keep
        // output short.
        int reported = 0;
        for (int y = 0; y < kSize; y++)
        {
            for (int x = 0; x < kSize; x++)
            {
                Colour colour = expected(x, y);
                // The negative alpha of kAnything skips the pixel, so it never reaches ToBytes,
                // which would clamp it to 0.
                if (colour.a < -0.5f)
                {
                    continue;
                }
                RGBA8 want = ToBytes(colour);
                // The image is already cropped, so its row width is kSize.
                RGBA8 got = PixelAt(image, x, y, kSize);
                if (!Near(want, got, tolerance) && reported++ < 4)
                {
                    ADD_FAILURE() << what << " at (" << x << ", " << y << "): drawn " << got << ", expected " << want;
                }
            }
        }
    }

    // Reads the four bytes of (x, y) with no bounds check; callers keep x and y below width and
    // the row count.
    static RGBA8 PixelAt(const std::vector<uint8_t>& image, int x, int y, int width)
    {
        const uint8_t* p = &image[((size_t)y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

} // namespace

TEST_F(KernelFormulaTest, EffectsMatchTheirFormulasPerPixel)
{
    Picture base = BasePicture();
    Picture blend = BlendPicture();
    Texture* baseTexture = NewTexture(kSize, kSize, Texture::kRGBA, base.bytes.data());
    Texture* blendTexture = NewTexture(kSize, kSize, Texture::kRGBA, blend.bytes.data());

    // Every case loads its definition afresh. ProgramFor builds each chunk's program once per
    // renderer and reuses it.
    for (const Case& c : Cases())
    {
        std::string effect = c.effect;
        // Splits at the first underscore only: "composite_normalMapWith1DirLight" gives category
        // "composite" and name "normalMapWith1DirLight".
        size_t cut = effect.find('_');
        KernelDefinition def =
            KelTest::LoadKernelDefinition(KelTest::KernelChunkName(effect.substr(0, cut), effect.substr(cut + 1)));
        // An unreadable chunk stops the whole test, since later cases would only repeat the
        // failure.
        ASSERT_EQ("", def.error) << effect;

        std::string what = def.FullName();
        for (const auto& v : c.values)
        {
            // Labels failures with the first value of each parameter, in name order because
            // KernelValues is a map.
            what += " " + v.first + "=" + std::to_string(v.second[0]);
        }
        std::vector<uint8_t> image = Apply(def, baseTexture, blendTexture, c.values, kSize, kSize, c.tint);
        Compare(
            what, image,
            [&](int x, int y)
            {
                // Texture coordinates of pixel centres: x = 0 gives u = 1/32.
                Px p = {x, y, (x + 0.5f) / kSize, (y + 0.5f) / kSize, base.At(x, y), blend.At(x, y), &base};
                Colour want = c.expected(p);
                if (want.a < -0.5f)
                {
                    return kAnything;
                }
                // The effects that skip the tint; this list must match the Case comments and
                // entries that say so.
                bool tinted = effect != "filter_levels" && effect != "filter_median" && effect != "filter_color" &&
                              effect != "filter_zoomBlur" && effect != "filter_sharpenLuminance";
                // Tinted results are clamped first and then multiplied by the tint on all four
                // channels. kTint's alpha of 255 leaves alpha as it is.
                return tinted ? Each(want, Clamp01) * TintOf(c.tint) : want;
            },
            c.tolerance);
    }
}

// The Gaussian passes against a convolution with weights
// exp(-i^2 / (2 sigma^2)) for |i| up to floor(blurSize) / 2, normalised,
// with the picture's edge texels repeated beyond it; the linear passes
// against their five fixed taps at whole-texel offsets; and the separable
// graph against the two passes one after the other (8 bits in between).
TEST_F(KernelFormulaTest, BlursMatchAConvolutionWithTheirWeights)
{
    Picture picture;
    picture.bytes.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; y++)
    {
        for (int x = 0; x < kSize; x++)
        {
            uint8_t* q = &picture.bytes[((size_t)y * kSize + x) * 4];
            // Column 5, row 9 and every seventh anti-diagonal form bright red lines with no blue,
            // giving sharp edges for the blurs to spread.
            bool line = x == 5 || y == 9 || (x + y) % 7 == 0;
            q[0] = line ? 255 : (uint8_t)(x * 12);
            q[1] = (uint8_t)(y * 15);
            q[2] = line ? 0 : 200;
            // Fully opaque, so the premultiplied and straight colours are the same.
            q[3] = 255;
        }
    }
    Texture* texture = NewTexture(kSize, kSize, Texture::kRGBA, picture.bytes.data());

    // taps is a flat list of offset and weight pairs. The sum is divided by the total weight, so
    // the weights need not sum to 1. Edges repeat through At, and the output is rounded to bytes.
    auto convolve = [](const Picture& in, bool horizontal, const std::vector<float>& taps /* offset, weight */)
    {
        Picture out = in;
        for (int y = 0; y < kSize; y++)
        {
            for (int x = 0; x < kSize; x++)
            {
                Colour sum = {0, 0, 0, 0};
                float total = 0;
                for (size_t k = 0; k < taps.size(); k += 2)
                {
                    int o = (int)taps[k];
                    sum = sum + in.At(horizontal ? x + o : x, horizontal ? y : y + o) * taps[k + 1];
                    total += taps[k + 1];
                }
                sum = sum * (1 / total);
                uint8_t* q = &out.bytes[((size_t)y * kSize + x) * 4];
                RGBA8 b = ToBytes(sum);
                q[0] = b.r, q[1] = b.g, q[2] = b.b, q[3] = b.a;
            }
        }
        return out;
    };
    auto gaussian = [](float blurSize, float sigma)
    {
        std::vector<float> taps;
        // Taps per side: blurSize 4 gives 2 (five taps), 9 gives 4, and 21 gives 10.
        int side = (int)std::floor(blurSize) / 2;
        for (int i = -side; i <= side; i++)
        {
            taps.push_back((float)i);
            // Unnormalised Gaussian weights; convolve divides by their total.
            taps.push_back(std::exp(-(float)(i * i) / (2 * sigma * sigma)));
        }
        return taps;
    };
    auto compare = [&](const std::string& what, const std::vector<uint8_t>& image, const Picture& want)
    {
        Compare(
            what, image, [&](int x, int y) { return want.At(x, y); }, 2);
    };

    // Sigma 128 over five taps gives weights within 0.0002 of each other, which is nearly a box.
    // blurSize 200 reaches well past the 16-texel picture.
    const struct
    {
        float blurSize, sigma;
    } gaussians[] = {{4, 128}, {9, 2}, {21, 3.5f}, {200, 6}};
    for (const auto& g : gaussians)
    {
        KernelValues values = {{"blurSize", {g.blurSize}}, {"sigma", {g.sigma}}};
        // Only the reference is capped; the draw still receives blurSize 200 itself.
        std::vector<float> taps = gaussian(std::min(g.blurSize, 129.f), g.sigma); // at most 64 per side
        std::string what = " blurSize " + std::to_string(g.blurSize) + " sigma " + std::to_string(g.sigma);
        // With a null blend, DrawEffect binds the picture as both fill textures.
        compare("blurHorizontal" + what,
                Apply(KelTest::LoadKernelDefinition("kernel_filter_blurHorizontal_gl"), texture, nullptr, values, kSize,
                      kSize),
                convolve(picture, true, taps));
        compare("blurVertical" + what,
                Apply(KelTest::LoadKernelDefinition("kernel_filter_blurVertical_gl"), texture, nullptr, values, kSize,
                      kSize),
                convolve(picture, false, taps));
    }

    // Whole-texel offsets, so each tap lands on a single texel and the reference needs no
    // interpolation.
    KernelValues whole = {{"offset1", {1}}, {"offset2", {3}}};
    // The five weights sum to 1: 0.2270 + 2 * 0.3162 + 2 * 0.0703.
    std::vector<float> linearTaps = {0,  0.2270270270f, -1, 0.3162162162f, 1, 0.3162162162f,
                                     -3, 0.0702702703f, 3,  0.0702702703f};
    compare("blurLinearHorizontal",
            Apply(KelTest::LoadKernelDefinition("kernel_filter_blurLinearHorizontal_gl"), texture, nullptr, whole,
                  kSize, kSize),
            convolve(picture, true, linearTaps));
    compare("blurLinearVertical",
            Apply(KelTest::LoadKernelDefinition("kernel_filter_blurLinearVertical_gl"), texture, nullptr, whole, kSize,
                  kSize),
            convolve(picture, false, linearTaps));

    // The first pass is rounded to bytes before the second, as ApplyGraph reads each node's output
    // back into an 8-bit texture.
    Picture separable = convolve(convolve(picture, true, gaussian(4, 128)), false, gaussian(4, 128));
    // A null paint2 makes the graph use the picture as both inputs.
    compare("blurGaussian",
            ApplyGraph(KelTest::LoadKernelDefinition("kernel_filter_blurGaussian_gl"), texture, nullptr, kSize, kSize),
            separable);
}
