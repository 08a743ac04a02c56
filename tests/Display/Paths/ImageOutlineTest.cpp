#include "Display/Paths/ImageOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using Kel::Point;
using Kel::TraceImageOutline;

namespace
{

// RGBA image built from rows of text: '#' opaque (alpha 255), '+' barely
// opaque (alpha 1), 'r' red but transparent, anything else clear.
struct Image
{
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgba;

    explicit Image(const std::vector<std::string>& rows)
        : w((int)rows[0].size()), h((int)rows.size()), rgba((size_t)w * (size_t)h * 4u, 0)
    {
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                uint8_t* p = &rgba[((size_t)y * (size_t)w + (size_t)x) * 4u];
                switch (rows[(size_t)y][(size_t)x])
                {
                    case '#': p[0] = 10; p[3] = 255; break;
                    case '+': p[3] = 1; break;
                    case 'r': p[0] = 255; break;
                    default: break;
                }
            }
        }
    }

    std::vector<Point> Trace(float tolerance) const
    {
        return TraceImageOutline(rgba.data(), 0, 0, w, h, w, 3, tolerance);
    }
};

std::vector<Point> Pts(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<Point> out;
    for (auto [x, y] : list)
    {
        out.emplace_back((float)x, (float)y);
    }
    return out;
}

double ShoelaceArea(const std::vector<Point>& p)
{
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        twice += (double)a.x * b.y - (double)b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

} // namespace

// A tolerance below 0 keeps every corner, so these show the raw walk
// (reversed, as every traced outline is).
TEST(ImageOutline, WalksTheBoundaryCorners)
{
    EXPECT_EQ(Image({"#"}).Trace(-1), Pts({{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(Image({"#"}).Trace(1), Pts({{1, 0}, {0, 0}}));

    const Image full({"####", "####", "####"});
    const std::vector<Point> walk = full.Trace(-1);
    ASSERT_EQ(walk.size(), 14u);
    EXPECT_EQ(walk.back(), Point(0, 0));
    EXPECT_EQ(walk.front(), Point(1, 0));
    EXPECT_EQ(walk[walk.size() - 2], Point(0, 1)); // the walk went down first
    EXPECT_EQ(full.Trace(1), Pts({{1, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}));
}

TEST(ImageOutline, ChoosesPixelsAndBlobs)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        std::vector<std::string> sameAs;
    };
    const Case cases[] = {
        {"any non-zero alpha counts", {"....", ".++.", ".++."}, {"....", ".##.", ".##."}},
        {"colour without alpha is clear", {"rrrr", "r##r", "rrrr"}, {"....", ".##.", "...."}},
        {"only the first blob in row order", {"..#...", "......", "###..."}, {"..#...", "......", "......"}},
        {"a hole is not traced", {"###", "#.#", "###"}, {"###", "###", "###"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Image(c.rows).Trace(-1), Image(c.sameAs).Trace(-1)) << c.what;
    }
    EXPECT_TRUE(Image({"...", "rrr"}).Trace(1).empty());
}

TEST(ImageOutline, SplitsOnlyOnAStrictlyLargerDistance)
{
    // The apex lies exactly 2 from the chord of its stretch.
    const std::vector<Point> tent = Pts({{0, 0}, {2, 2}, {4, 0}});
    EXPECT_EQ(Kel::SimplifyOutline(tent, 2), Pts({{0, 0}, {4, 0}}));
    EXPECT_EQ(Kel::SimplifyOutline(tent, 1.99f), tent);
    // Vertical chords measure the horizontal distance; ties keep the first.
    EXPECT_EQ(Kel::SimplifyOutline(Pts({{0, 0}, {3, 1}, {3, 2}, {0, 3}}), 1), Pts({{0, 0}, {3, 1}, {0, 3}}));
    EXPECT_EQ(Kel::SimplifyOutline(Pts({{0, 0}, {1, 5}}), 100), Pts({{0, 0}, {1, 5}}));
}

TEST(ImageOutline, FrameInsideALargerBuffer)
{
    const Image sheet({"##....", "##.#..", "...##.", "......"});
    // The frame at (2, 1) of size 3 x 2 holds ".#." / ".##".
    const std::vector<Point> framed = TraceImageOutline(sheet.rgba.data(), 2, 1, 3, 2, sheet.w, 3, -1);
    EXPECT_EQ(framed, Image({".#.", ".##"}).Trace(-1));
    EXPECT_TRUE(TraceImageOutline(sheet.rgba.data(), 4, 0, 3, 2, sheet.w, 3, 1).empty()) << "frame past the row";
}

// Row spans that overlap their neighbours make a blob without holes or
// diagonal-only contacts, so its outline encloses exactly its pixels.
TEST(ImageOutline, EnclosesExactlyTheOpaquePixels)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round)
    {
        const int w = 1 + (int)(random() % 40);
        const int h = 1 + (int)(random() % 40);
        std::vector<std::string> rows((size_t)h, std::string((size_t)w, '.'));
        const int top = (int)(random() % (unsigned)h);
        const int bottom = top + (int)(random() % (unsigned)(h - top));
        int left = (int)(random() % (unsigned)w);
        int right = left;
        int count = 0;
        for (int y = top; y <= bottom; ++y)
        {
            // Keep at least one column in common with the row above.
            const int anchor = left + (int)(random() % (unsigned)(right - left + 1));
            left = (int)(random() % (unsigned)(anchor + 1));
            right = anchor + (int)(random() % (unsigned)(w - anchor));
            for (int x = left; x <= right; ++x)
            {
                rows[(size_t)y][(size_t)x] = (random() % 2) ? '#' : '+';
                ++count;
            }
        }
        const Image image(rows);
        EXPECT_DOUBLE_EQ(ShoelaceArea(image.Trace(-1)), count) << "round " << round;
        EXPECT_DOUBLE_EQ(ShoelaceArea(image.Trace(0)), count) << "dropping collinear corners keeps the area";
        for (const Point& p : image.Trace(1))
        {
            EXPECT_TRUE(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h);
        }
    }
}
