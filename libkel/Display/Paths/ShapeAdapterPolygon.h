// The property adapter of polygon paths, and the reader that fills a
// polygon's contour from a Lua vertex table.
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_POLYGON_H
#define KEL_DISPLAY_SHAPE_ADAPTER_POLYGON_H

#include "Display/Paths/ShapeAdapter.h"

struct lua_State;

namespace Kel {

class TesselatorPolygon;

class ShapeAdapterPolygon : public ShapeAdapter
{
public:
    static const ShapeAdapterPolygon& Constant();

    // Reads (x, y) pairs, or (x, y, z) triples with hasZ, from the table at
    // index into the contour, centred on (0, 0). False when the value is
    // not a table.
    static bool InitializeContour(lua_State* L, int index, TesselatorPolygon& tesselator, bool hasZ);

    // A polygon has only the keys every path has.
    const StringHash* GetHash(lua_State* L) const override;

private:
    ShapeAdapterPolygon();
};

} // namespace Kel

#endif
