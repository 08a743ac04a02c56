// Kel::Test::InkMask: the inked pixels of a rectangle of a picture, cut to
// their own bounding box, so that two glyphs drawn in different places
// compare as shapes: equal masks are the same shape. What counts as ink is
// the caller's (lit red on a read-back frame, dark in a screenshot).
#ifndef KEL_TESTS_SUPPORT_INK_MASK_H
#define KEL_TESTS_SUPPORT_INK_MASK_H

#include <algorithm>
#include <vector>

namespace Kel
{
namespace Test
{

struct InkMask
{
    int left = 0, top = 0, width = 0, height = 0;
    int count = 0; // inked pixels
    std::vector<char> ink; // rows of the bounding box, top first

    bool operator==(const InkMask& o) const { return width == o.width && height == o.height && ink == o.ink; }
    bool operator!=(const InkMask& o) const { return !(*this == o); }
};

// The mask of the pixels (x, y) with x0 <= x < x1 and y0 <= y < y1 for which
// inked(x, y) holds; empty (0 x 0) when none does.
template <typename Inked>
InkMask InkMaskIn(int x0, int y0, int x1, int y1, Inked inked)
{
    int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            if (inked(x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    InkMask mask;
    if (right < left)
    {
        return mask;
    }
    mask.left = left;
    mask.top = top;
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
    {
        for (int x = left; x <= right; ++x)
        {
            const bool on = inked(x, y);
            mask.ink.push_back(on);
            mask.count += on;
        }
    }
    return mask;
}

} // namespace Test
} // namespace Kel

#endif
