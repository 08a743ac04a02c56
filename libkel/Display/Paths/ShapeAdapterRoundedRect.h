// The property adapter of rounded-rectangle paths: `width`, `height` and
// the corner `radius`.
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_ROUNDED_RECT_H
#define KEL_DISPLAY_SHAPE_ADAPTER_ROUNDED_RECT_H

#include "Display/Paths/ShapeAdapter.h"

namespace Kel {

class ShapeAdapterRoundedRect : public ShapeAdapter
{
public:
    static const ShapeAdapterRoundedRect& Constant();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

private:
    ShapeAdapterRoundedRect();
};

} // namespace Kel

#endif
