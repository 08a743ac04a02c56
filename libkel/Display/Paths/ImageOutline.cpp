/*
 * Turns the opaque pixels of an image frame into a thinned polygon. TraceImageOutline checks the
 * frame and builds an OpacityGrid with one flag per pixel. WalkBoundary then follows the edges
 * between set and unset pixels from corner to corner. SimplifyOutline drops corners close to the
 * chords of their stretches, and the result is reversed.
 */
#include "Display/Paths/ImageOutline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kel
{

namespace
{

enum Move : uint8_t
{
    kNone,
    kUp,
    kLeft,
    kDown,
    kRight,
};

// Opacity of the frame plus one empty column and one empty row, so the walk
// tests every neighbour of a corner without reading past the frame.
class OpacityGrid
{
public:
    OpacityGrid(const uint8_t* pixels, int x0, int y0, int w, int h, int rowLength, int channelByte)
        : fW(w + 1), fH(h + 1), fSet((size_t)fW * (size_t)fH, 0)
    {
        for (int j = 0; j < h; ++j)
        {
            // Pixels are 4 bytes. The bytes of pixel (x0 + k, y0 + j) start at (row * rowLength +
            // column) * 4, and channelByte picks the tested byte.
            const uint8_t* row = pixels + ((size_t)(y0 + j) * (size_t)rowLength + (size_t)x0) * 4u;
            uint8_t* out = &fSet[(size_t)j * (size_t)fW];
            for (int k = 0; k < w; ++k)
            {
                out[k] = row[(size_t)k * 4u + (size_t)channelByte] != 0;
            }
        }
    }

    bool IsSet(int k, int j) const
    {
        // Negative coordinates answer false and stand for the empty area left of and above the
        // frame.
        if (k < 0 || j < 0 || k >= fW || j >= fH)
        {
            return false;
        }
        return fSet[(size_t)j * (size_t)fW + (size_t)k] != 0;
    }

    bool FindFirst(int& d, int& r) const
    {
        // The search runs row by row. The first set pixel has no set pixel above or to its left,
        // so its top-left corner lies on the outer boundary.
        for (r = 0; r < fH; ++r)
        {
            for (d = 0; d < fW; ++d)
            {
                if (IsSet(d, r))
                {
                    return true;
                }
            }
        }
        return false;
    }

private:
    int fW;
    int fH;
    std::vector<uint8_t> fSet;
};

std::vector<Point> WalkBoundary(const OpacityGrid& grid, int w, int h)
{
    std::vector<Point> corners;
    int startK, startJ;
    if (!grid.FindFirst(startK, startJ))
    {
        return corners;
    }

    int k = startK;
    int j = startJ;
    Move previous = kNone;
    // A boundary visits each corner at most twice (at saddles); the cap only
    // guards against a walk that never closes.
    const size_t maxSteps = 2u * (size_t)(w + 2) * (size_t)(h + 2) + 4u;
    // Example with one opaque pixel at (0, 0): the walk starts at corner (0, 0) with e = 8 and
    // goes down. From (0, 1) e = 2 sends it right, from (1, 1) e = 1 sends it up, and from (1, 0)
    // e = 4 sends it left. It then stops back at the start with four corners.
    for (size_t step = 0; step < maxSteps; ++step)
    {
        // These are the four pixels around corner (k, j): bit 1 is up-left, 2 up-right, 4
        // down-left and 8 down-right. Values 1 to 14 each choose a move; 0 and 15 mean the corner
        // is not on an edge.
        const int e = (grid.IsSet(k - 1, j - 1) ? 1 : 0) | (grid.IsSet(k, j - 1) ? 2 : 0)
            | (grid.IsSet(k - 1, j) ? 4 : 0) | (grid.IsSet(k, j) ? 8 : 0);
        if (k <= w && j <= h)
        {
            corners.emplace_back((Real)k, (Real)j);
        }

        Move move;
        switch (e)
        {
            case 1: case 5: case 13: move = kUp; break;
            case 2: case 3: case 7: move = kRight; break;
            case 4: case 12: case 14: move = kLeft; break;
            case 8: case 10: case 11: move = kDown; break;
            // When two diagonal pixels are set, the move depends on the move before. This lets
            // such a corner be passed twice with different exits.
            case 6: move = previous == kUp ? kLeft : kRight; break;
            case 9: move = previous == kRight ? kUp : kDown; break;
            default: return corners; // not on a boundary
        }
        switch (move)
        {
            case kUp: --j; break;
            case kLeft: --k; break;
            case kDown: ++j; break;
            case kRight: ++k; break;
            case kNone: break;
        }
        previous = move;
        if (k == startK && j == startJ)
        {
            break;
        }
    }
    return corners;
}

float DistanceToChord(const Point& a, const Point& b, const Point& q)
{
    // Gives the perpendicular distance from q to the infinite line through a and b. A vertical
    // chord is measured along x.
    if (a.x != b.x)
    {
        const float m = (b.y - a.y) / (b.x - a.x);
        const float c = a.y - m * a.x;
        return std::fabs(c + m * q.x - q.y) / std::sqrt(m * m + 1.0f);
    }
    return std::fabs(q.x - a.x);
}

} // namespace

std::vector<Point> SimplifyOutline(const std::vector<Point>& points, float tolerance)
{
    const size_t n = points.size();
    if (n <= 2)
    {
        return points;
    }

    // The stretches are split with an explicit stack rather than recursion:
    // an outline of a large image has tens of thousands of corners.
    std::vector<uint8_t> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    std::vector<std::pair<size_t, size_t>> stretches;
    stretches.emplace_back(0, n - 1);
    while (!stretches.empty())
    {
        const auto [first, last] = stretches.back();
        stretches.pop_back();
        if (last - first < 2)
        {
            continue;
        }
        size_t split = first + 1;
        float farthest = -1.0f;
        for (size_t i = first + 1; i < last; ++i)
        {
            const float d = DistanceToChord(points[first], points[last], points[i]);
            if (d > farthest)
            {
                farthest = d;
                split = i;
            }
        }
        // A stretch whose farthest point lies at exactly tolerance loses all its inner points.
        // Example: the chord (0,0)-(1,0) with inner points (0,1) and (1,1), both at distance 1,
        // splits at (0,1) when tolerance is below 1.
        if (tolerance < farthest)
        {
            keep[split] = 1;
            stretches.emplace_back(split, last);
            stretches.emplace_back(first, split);
        }
    }

    std::vector<Point> result;
    for (size_t i = 0; i < n; ++i)
    {
        if (keep[i])
        {
            result.push_back(points[i]);
        }
    }
    return result;
}

std::vector<Point> TraceImageOutline(const uint8_t* pixels, int x0, int y0, int w, int h,
                                     int rowLength, int channelByte, float tolerance)
{
    // channelByte must name one of the 4 bytes of a pixel, and each frame row must fit inside a
    // buffer row.
    if (!pixels || w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || rowLength < x0 + w || channelByte < 0
        || channelByte > 3)
    {
        return {};
    }
    std::vector<Point> corners;
    {
        const OpacityGrid grid(pixels, x0, y0, w, h, rowLength, channelByte);
        corners = WalkBoundary(grid, w, h);
    }
    std::vector<Point> outline = SimplifyOutline(corners, tolerance);
    std::reverse(outline.begin(), outline.end());
    return outline;
}

} // namespace Kel
