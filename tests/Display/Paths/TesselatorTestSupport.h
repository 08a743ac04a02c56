// Geometry helpers shared by the tesselator tests, computed independently of
// the engine's code.
#ifndef KEL_TESTS_DISPLAY_PATHS_TESSELATOR_TEST_SUPPORT_H
#define KEL_TESTS_DISPLAY_PATHS_TESSELATOR_TEST_SUPPORT_H

#include "Display/Paths/Tesselator.h"

#include <cmath>
#include <vector>

namespace KelTest
{

inline std::vector<Kel::Point> ToVector(const Kel::ArrayPoint& a)
{
    return std::vector<Kel::Point>(a.ReadAccess(), a.ReadAccess() + a.Length());
}

inline void Fill(Kel::ArrayPoint& a, const std::vector<Kel::Point>& points)
{
    a.Empty();
    for (const Kel::Point& p : points)
    {
        a.Append(p);
    }
}

inline double Cross(const Kel::Point& a, const Kel::Point& b, const Kel::Point& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Area covered by a triangle strip, counting every triangle once; overlaps
// add up, so a strip that folds over itself shows more area than its shape.
inline double StripArea(const std::vector<Kel::Point>& p)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < p.size(); ++i)
    {
        sum += std::fabs(Cross(p[i], p[i + 1], p[i + 2])) * 0.5;
    }
    return sum;
}

// Sum of the signed areas of separate triangles (three points each).
inline double TrianglesSignedArea(const std::vector<Kel::Point>& p)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < p.size(); i += 3)
    {
        sum += Cross(p[i], p[i + 1], p[i + 2]) * 0.5;
    }
    return sum;
}

inline double PolygonArea(const std::vector<Kel::Point>& p)
{
    double sum = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    {
        sum += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
    }
    return std::fabs(sum) * 0.5;
}

inline bool AllFinite(const std::vector<Kel::Point>& p)
{
    for (const Kel::Point& q : p)
    {
        if (!std::isfinite(q.x) || !std::isfinite(q.y))
        {
            return false;
        }
    }
    return true;
}

inline double Length(const Kel::Point& p)
{
    return std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
}

inline double Distance(const Kel::Point& a, const Kel::Point& b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

} // namespace KelTest

#endif
