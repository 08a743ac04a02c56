// The property adapter of circle paths: `radius`.
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_CIRCLE_H
#define KEL_DISPLAY_SHAPE_ADAPTER_CIRCLE_H

#include "Display/Paths/ShapeAdapter.h"

namespace Kel {

class ShapeAdapterCircle : public ShapeAdapter
{
public:
    // A single static instance built on first use; the private constructor keeps it the only one.
    static const ShapeAdapterCircle& Constant();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    // Hashes `radius` alone; other keys go to ShapeAdapter.
    const StringHash* GetHash(lua_State* L) const override;

private:
    ShapeAdapterCircle();
};

} // namespace Kel

#endif
