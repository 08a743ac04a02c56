/*
 * Raw interleaved pixel buffers are reoriented, converted between straight and premultiplied RGBA,
 * reduced to grey, resampled by area averaging and painted through a coverage mask. A Turn from
 * TurnForExifOrientation, optionally combined with Compose, drives Apply, which fills each
 * destination pixel from the source pixel it maps to. The functions share no state; each works in
 * place or into a buffer the caller sized, and only Resample allocates, for its span and weight
 * tables.
 */
#include "platform/ios/kit/KitPixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Kel {

namespace KitPixelOps {

Turn TurnForExifOrientation(int orientation)
{
    switch (orientation)
    {
    case 2: // mirrored left to right
        return {false, true, false};
    case 3: // half turn
        return {false, true, true};
    case 4: // mirrored top to bottom
        return {false, false, true};
    case 5: // transposed
        return {true, false, false};
    // Worked case: swap then flipY gives destination (x, y) the source pixel (y, height - 1 - x),
    // which turns the stored picture a quarter clockwise.
    case 6: // shown after a quarter turn clockwise
        return {true, false, true};
    case 7: // transversed
        return {true, true, true};
    case 8: // shown after a quarter turn counter-clockwise
        return {true, true, false};
    default:
        return {false, false, false};
    }
}

Turn Compose(Turn first, Turn second)
{
    // The source x of first reads the intermediate's y when first swaps, so
    // it picks up that coordinate's mirror from second.
    Turn result;
    // Example: two clockwise quarter turns {true, false, true} compose to {false, true, true}, the
    // half turn of case 3.
    result.swap = first.swap != second.swap;
    result.flipX = first.flipX != (first.swap ? second.flipY : second.flipX);
    result.flipY = first.flipY != (first.swap ? second.flipX : second.flipY);
    return result;
}

void Apply(Turn turn, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
           uint8_t* dst)
{
    // Swapping transposes the destination, while source rows stay width pixels long.
    const uint32_t dstWidth = turn.swap ? height : width;
    const uint32_t dstHeight = turn.swap ? width : height;
    const size_t srcRow = (size_t)width * bytesPerPixel;
    for (uint32_t y = 0; y < dstHeight; y++)
    {
        uint8_t* out = dst + (size_t)y * dstWidth * bytesPerPixel;
        for (uint32_t x = 0; x < dstWidth; x++, out += bytesPerPixel)
        {
            // The mirrors use the source's width and height after the swap, so sx and sy stay
            // inside the source for every destination pixel.
            uint32_t sx = turn.swap ? y : x;
            uint32_t sy = turn.swap ? x : y;
            if (turn.flipX)
            {
                sx = width - 1 - sx;
            }
            if (turn.flipY)
            {
                sy = height - 1 - sy;
            }
            // Whole pixels are copied byte for byte, so any pixel size works.
            memcpy(out, src + sy * srcRow + (size_t)sx * bytesPerPixel, bytesPerPixel);
        }
    }
}

namespace {

// round(value * alpha / 255) for value, alpha in 0..255.
inline uint8_t MultiplyRounded(unsigned value, unsigned alpha)
{
    // Adding t >> 8 before the final shift divides by 255 rather than 256: 255 * 255 + 128 = 65153
    // gives (65153 + 254) >> 8 = 255, and 128 * 128 gives 64.
    unsigned t = value * alpha + 128;
    return (uint8_t)((t + (t >> 8)) >> 8);
}

} // anonymous namespace

void Premultiply(uint8_t* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; i++, rgba += 4)
    {
        unsigned alpha = rgba[3];
        // An opaque pixel is unchanged by the multiply, so it is skipped.
        if (255 != alpha)
        {
            rgba[0] = MultiplyRounded(rgba[0], alpha);
            rgba[1] = MultiplyRounded(rgba[1], alpha);
            rgba[2] = MultiplyRounded(rgba[2], alpha);
        }
    }
}

void Unpremultiply(uint8_t* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; i++, rgba += 4)
    {
        unsigned alpha = rgba[3];
        // Alpha 0 is skipped to avoid dividing by zero, leaving the colour bytes as they are.
        if (0 != alpha && 255 != alpha)
        {
            for (int c = 0; c < 3; c++)
            {
                // Rounds to nearest by adding half the divisor: 64 at alpha 128 gives (16320 + 64)
                // / 128 = 128.
                unsigned straight = (rgba[c] * 255u + alpha / 2) / alpha;
                rgba[c] = (uint8_t)(straight < 255 ? straight : 255);
            }
        }
    }
}

void GreyOverBlack(const uint8_t* rgba, size_t pixelCount, uint8_t* grey)
{
    for (size_t i = 0; i < pixelCount; i++, rgba += 4)
    {
        // ITU-R BT.601 luma, the weights JPEG's own grey conversion uses.
        unsigned luma = (77 * rgba[0] + 150 * rgba[1] + 29 * rgba[2] + 128) >> 8;
        // Scaling the luma by alpha is the same as drawing over black: opaque white gives 255,
        // white at alpha 128 gives 128.
        grey[i] = MultiplyRounded(luma, rgba[3]);
    }
}

namespace {

// For each destination column (or row): the first source index and the
// weights of the source pixels it covers, summing to 1.
struct Span
{
    uint32_t first;
    uint32_t count;
    uint32_t weights; // index into the weight table
};

// Destination index d covers the source interval [d * factor, (d + 1) * factor), and each source
// pixel is weighted by its overlap with it. For 3 to 2, factor 1.5 gives weights 2/3, 1/3 over
// source 0 and 1, then 1/3, 2/3 over source 1 and 2.
void BuildSpans(uint32_t srcSize, uint32_t dstSize, std::vector<Span>& spans,
                std::vector<float>& weights)
{
    const double factor = (double)srcSize / dstSize;
    spans.resize(dstSize);
    weights.clear();
    for (uint32_t d = 0; d < dstSize; d++)
    {
        double a = d * factor;
        double b = (d + 1) * factor;
        uint32_t first = (uint32_t)a;
        uint32_t last = (uint32_t)std::ceil(b);
        // Floating point can push the last b slightly past srcSize, and ceil would then reach one
        // index too far.
        if (last > srcSize)
        {
            last = srcSize;
        }
        // This keeps at least one source pixel in every span.
        if (last <= first)
        {
            last = first + 1;
        }
        spans[d] = {first, last - first, (uint32_t)weights.size()};
        double total = 0;
        for (uint32_t s = first; s < last; s++)
        {
            double w = std::min(b, (double)s + 1) - std::max(a, (double)s);
            w = w > 0 ? w : 0;
            weights.push_back((float)w);
            total += w;
        }
        for (uint32_t i = 0; i < spans[d].count; i++)
        {
            float& w = weights[spans[d].weights + i];
            // Normalising makes each span's weights sum to 1; a span with no overlap falls back to
            // equal weights.
            w = total > 0 ? (float)(w / total) : 1.f / spans[d].count;
        }
    }
}

} // anonymous namespace

// The resample is separable: each source row in a destination row's span adds its row weight times
// the column-weighted sums into one float row, which is then rounded into dst.
void Resample(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t channels,
              uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight)
{
    // With any size zero, dst is left untouched.
    if (0 == dstWidth || 0 == dstHeight || 0 == srcWidth || 0 == srcHeight)
    {
        return;
    }
    std::vector<Span> columns, rows;
    std::vector<float> columnWeights, rowWeights;
    BuildSpans(srcWidth, dstWidth, columns, columnWeights);
    BuildSpans(srcHeight, dstHeight, rows, rowWeights);

    const size_t dstRowLength = (size_t)dstWidth * channels;
    std::vector<float> accumulated(dstRowLength);
    for (uint32_t y = 0; y < dstHeight; y++)
    {
        std::fill(accumulated.begin(), accumulated.end(), 0.f);
        const Span& row = rows[y];
        for (uint32_t r = 0; r < row.count; r++)
        {
            const uint8_t* line = src + (size_t)(row.first + r) * srcWidth * channels;
            const float rowWeight = rowWeights[row.weights + r];
            for (uint32_t x = 0; x < dstWidth; x++)
            {
                const Span& column = columns[x];
                const float* w = &columnWeights[column.weights];
                const uint8_t* p = line + (size_t)column.first * channels;
                for (uint32_t c = 0; c < channels; c++)
                {
                    float sum = 0;
                    for (uint32_t i = 0; i < column.count; i++)
                    {
                        sum += w[i] * p[i * channels + c];
                    }
                    accumulated[x * channels + c] += rowWeight * sum;
                }
            }
        }
        uint8_t* out = dst + (size_t)y * dstRowLength;
        for (size_t i = 0; i < dstRowLength; i++)
        {
            // Adding 0.5 before truncating rounds to nearest, and the clamp catches float sums
            // that drift just past 255.
            float v = accumulated[i] + 0.5f;
            out[i] = v >= 255.f ? 255 : (uint8_t)v;
        }
    }
}

void PaintThroughCoverage(uint8_t* rgba, const uint8_t* coverage, size_t pixelCount, const uint8_t colour[3])
{
    for (size_t i = 0; i < pixelCount; ++i)
    {
        const unsigned a = coverage[i];
        if (0 == a)
        {
            continue;
        }
        uint8_t* p = &rgba[i * 4];
        for (int c = 0; c < 3; ++c)
        {
            // This is a linear blend truncated by the division. Coverage 255 gives exactly the
            // colour, and 128 of colour 255 over 0 gives 128. The alpha byte p[3] is left as it
            // is.
            p[c] = (uint8_t)((colour[c] * a + p[c] * (255 - a)) / 255);
        }
    }
}

} // namespace KitPixelOps

} // namespace Kel
