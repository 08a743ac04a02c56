// Axis-aligned rectangle. Emptiness is marked by xMin alone holding 2^31, so
// that a bounds accumulator can start empty without a separate flag; the
// other fields of an empty rect carry no meaning.
#ifndef KEL_CORE_RECT_H
#define KEL_CORE_RECT_H

#include "Core/Point.h"
#include "Core/Real.h"

namespace Kel
{

struct Rect
{
    static constexpr Real kEmptyMarker = 2147483648.0f; // 2^31, bits 0x4F000000

    Real xMin;
    Real yMin;
    Real xMax;
    Real yMax;

    Rect() : xMin(kEmptyMarker), yMin(0), xMax(0), yMax(0) {}
    Rect(Real xMin_, Real yMin_, Real xMax_, Real yMax_)
    :   xMin(xMin_), yMin(yMin_), xMax(xMax_), yMax(yMax_)
    {
    }

    void SetEmpty() { xMin = kEmptyMarker; }
    bool NotEmpty() const { return kEmptyMarker != xMin; }
    bool IsEmpty() const { return kEmptyMarker == xMin; }
    bool IsDegenerate() const { return xMin == xMax || yMin == yMax; }

    void Translate(Real dx, Real dy);
    void Scale(Real sx, Real sy);
    void Union(const Rect& other);
    void UnionPoint(const Point& p);
    void Intersect(const Rect& other);

    bool Intersects(const Rect& other) const;
    bool Contains(const Rect& other) const;
    bool HitTest(Real x, Real y) const;        // edges count as inside
    bool HitTestStrict(const Point& p) const;  // edges count as outside

    Point GetCenter() const;
    void MoveCenterToOrigin();
    void SetHalfExtents(Real hw, Real hh);
    void SetFromCenter(Real x, Real y, Real w, Real h);

    static void Inflated(Rect& out, const Rect& src, Real d);

    // Corners in triangle-strip order: (xMin, yMin), (xMin, yMax), (xMax, yMin), (xMax, yMax).
    void GetQuad(Point out[4]) const;

    // Exact field comparison; any two empty rects are equal.
    bool operator==(const Rect& o) const;
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

static_assert(sizeof(Rect) == 4 * sizeof(Real), "Rect is four packed reals");

} // namespace Kel

#endif
