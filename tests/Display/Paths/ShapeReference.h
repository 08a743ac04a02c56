// A CPU rasterisation of shape figures from their definitions, for pixel
// tests of the engine's drawing: exact rectangles, circles and rounded
// corners, polygons by the even-odd rule and mitred polylines, each with the
// inverse of its object's world matrix. Figures are composited in order over
// opaque black with normal blending; pixels whose neighbourhood straddles
// an edge of any figure are left out of the comparison.
#ifndef KEL_TESTS_DISPLAY_PATHS_SHAPE_REFERENCE_H
#define KEL_TESTS_DISPLAY_PATHS_SHAPE_REFERENCE_H

#include "Core/Matrix.h"
#include "Display/Objects/DisplayObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace KelTest
{

struct Pt
{
    double x, y;
};

struct RefColor
{
    uint8_t r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& out, const RefColor& c)
{
    return out << "(" << (int)c.r << ", " << (int)c.g << ", " << (int)c.b << ", " << (int)c.a << ")";
}

// A region in its object's coordinates, the map from content to them, and
// the colour it is drawn with (straight alpha) times the object's alpha.
struct Figure
{
    std::function<bool(double, double)> inside;
    Kel::Matrix toLocal;
    RefColor color;
    uint8_t alpha;
};

inline Kel::Matrix ToLocal(const Kel::DisplayObject& object)
{
    Kel::Matrix inverse;
    object.GetWorldMatrix().Invert(inverse);
    return inverse;
}

inline bool InRect(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

inline bool InRoundedRect(double x, double y, double hw, double hh, double r)
{
    if (!InRect(x, y, -hw, -hh, hw, hh))
    {
        return false;
    }
    const double dx = std::max(0.0, std::fabs(x) - (hw - r));
    const double dy = std::max(0.0, std::fabs(y) - (hh - r));
    return dx * dx + dy * dy <= r * r;
}

inline bool InPolygon(double x, double y, const std::vector<Pt>& poly)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        {
            in = !in;
        }
    }
    return in;
}

// The outline of a polyline stroked with half width h and mitred joins: the
// left offsets forward, then the right offsets back, each join where the
// neighbouring offset lines meet.
inline std::vector<Pt> MitredOutline(const std::vector<Pt>& p, double h)
{
    auto offset = [&](double side) {
        std::vector<Pt> out;
        const size_t n = p.size();
        auto normal = [&](size_t a, size_t b) {
            const double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
            const double l = std::hypot(dx, dy);
            return Pt{ -dy / l * side, dx / l * side };
        };
        for (size_t i = 0; i < n; ++i)
        {
            if (0 == i || n - 1 == i)
            {
                const Pt nn = 0 == i ? normal(0, 1) : normal(n - 2, n - 1);
                out.push_back({ p[i].x + nn.x * h, p[i].y + nn.y * h });
                continue;
            }
            const Pt n0 = normal(i - 1, i), n1 = normal(i, i + 1);
            const Pt a0{ p[i - 1].x + n0.x * h, p[i - 1].y + n0.y * h };
            const Pt d0{ p[i].x - p[i - 1].x, p[i].y - p[i - 1].y };
            const Pt a1{ p[i].x + n1.x * h, p[i].y + n1.y * h };
            const Pt d1{ p[i + 1].x - p[i].x, p[i + 1].y - p[i].y };
            const double den = d0.x * d1.y - d0.y * d1.x;
            const double t = ((a1.x - a0.x) * d1.y - (a1.y - a0.y) * d1.x) / den;
            out.push_back({ a0.x + d0.x * t, a0.y + d0.y * t });
        }
        return out;
    };
    std::vector<Pt> left = offset(1), right = offset(-1);
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The colour at content point (x, y); edge is set when some figure's edge
// passes within `reach` content units.
inline RefColor Reference(const std::vector<Figure>& figures, double x, double y, double reach,
                          bool& edge)
{
    double r = 0, g = 0, b = 0;
    edge = false;
    for (const Figure& f : figures)
    {
        int hits = 0;
        bool centre = false;
        for (int i = -1; i <= 1; ++i)
        {
            for (int j = -1; j <= 1; ++j)
            {
                Kel::Point p(Kel::Real(x + reach * i), Kel::Real(y + reach * j));
                f.toLocal.ApplyToPoint(p);
                const bool in = f.inside(p.x, p.y);
                hits += in;
                centre = centre || (0 == i && 0 == j && in);
            }
        }
        edge = edge || (hits > 0 && hits < 9);
        if (centre)
        {
            const double a = f.color.a / 255.0 * f.alpha / 255.0;
            r = f.color.r / 255.0 * a + r * (1 - a);
            g = f.color.g / 255.0 * a + g * (1 - a);
            b = f.color.b / 255.0 * a + b * (1 - a);
        }
    }
    auto byte = [](double v) { return (uint8_t)std::lround(std::min(1.0, std::max(0.0, v)) * 255); };
    return { byte(r), byte(g), byte(b), 255 };
}

struct Comparison
{
    int compared = 0;
    int mismatched = 0;
    std::string report; // the first few mismatches
};

// Compares an RGBA image (rows top first) whose pixel (x, y) shows content
// point ((x + 0.5) / scale, (y + 0.5) / scale). The engine's byte
// arithmetic (>> 8) may be 3 steps off exact compositing.
inline Comparison CompareWithReference(const uint8_t* rgba, int width, int height, double scale,
                                       const std::vector<Figure>& figures, int tolerance = 4)
{
    Comparison result;
    std::ostringstream report;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            bool edge = false;
            const RefColor expected =
                Reference(figures, (x + 0.5) / scale, (y + 0.5) / scale, 0.8 / scale, edge);
            if (edge)
            {
                continue;
            }
            ++result.compared;
            const uint8_t* p = rgba + (size_t(y) * width + x) * 4;
            const RefColor actual = { p[0], p[1], p[2], p[3] };
            if (std::abs(actual.r - expected.r) > tolerance || std::abs(actual.g - expected.g) > tolerance
                || std::abs(actual.b - expected.b) > tolerance || std::abs(actual.a - expected.a) > tolerance)
            {
                if (result.mismatched++ < 5)
                {
                    report << " (" << x << ", " << y << "): " << actual << " expected " << expected;
                }
            }
        }
    }
    result.report = report.str();
    return result;
}

} // namespace KelTest

#endif
