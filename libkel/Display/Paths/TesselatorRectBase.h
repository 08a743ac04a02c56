// Base of the rectangle tesselators: the half extents of a rectangle centred
// on the origin.
#ifndef KEL_DISPLAY_TESSELATOR_RECT_BASE_H
#define KEL_DISPLAY_TESSELATOR_RECT_BASE_H

#include "Display/Paths/TesselatorShape.h"

namespace Kel
{

class TesselatorRectBase : public TesselatorShape
{
public:
    TesselatorRectBase(Real width, Real height);

    // A negative (or NaN) side is left as it was; always true.
    bool SetSize(Real width, Real height) override;
    void GetSelfBounds(Rect& rect) override;

    Real GetWidth() const { return fHalfW + fHalfW; }
    Real GetHeight() const { return fHalfH + fHalfH; }

protected:
    Real fHalfW;
    Real fHalfH;
};

} // namespace Kel

#endif
