// The property adapter of rectangle paths (rectangles, images, text,
// snapshots, sprites): the eight corner offsets `x1` .. `y4` and the size.
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_RECT_H
#define KEL_DISPLAY_SHAPE_ADAPTER_RECT_H

#include "Display/Paths/ShapeAdapter.h"

namespace Kel {

class ShapeAdapterRect : public ShapeAdapter
{
public:
    static const ShapeAdapterRect& Constant();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

private:
    ShapeAdapterRect();
};

} // namespace Kel

#endif
