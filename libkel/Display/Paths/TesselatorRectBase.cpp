/*
 * Keeps a rectangle centred on the origin as half extents, so width 10 and height 4 give bounds
 * from (-5,-2) to (5,2).
 */
#include "Display/Paths/TesselatorRectBase.h"

namespace Kel
{

TesselatorRectBase::TesselatorRectBase(Real width, Real height)
:   TesselatorShape(),
    fHalfW(width * Real(0.5)),
    fHalfH(height * Real(0.5))
{
}

bool TesselatorRectBase::SetSize(Real width, Real height)
{
    if (width >= 0)
    {
        fHalfW = width * Real(0.5);
    }
    if (height >= 0)
    {
        fHalfH = height * Real(0.5);
    }
    return true;
}

void TesselatorRectBase::GetSelfBounds(Rect& rect)
{
    rect = Rect(-fHalfW, -fHalfH, fHalfW, fHalfH);
}

} // namespace Kel
