#include "Display/ShapeAdapterPolygon.h"

namespace Kel {

bool ShapeAdapterPolygon::InitializeContour(lua_State*, int, TesselatorPolygon&, bool)
{
    return false;
}

} // namespace Kel
