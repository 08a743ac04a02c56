// Kel::GradientPaintAdapter: the Lua properties of gradient paints, the
// channels of their two end colours (fill.r1 .. fill.a2). Other keys go to
// the bitmap paint adapter.
#ifndef KEL_DISPLAY_GRADIENT_PAINT_ADAPTER_H
#define KEL_DISPLAY_GRADIENT_PAINT_ADAPTER_H

#include "Display/Paints/BitmapPaintAdapter.h"

namespace Kel {

class GradientPaintAdapter : public BitmapPaintAdapter
{
public:
    typedef BitmapPaintAdapter Super;

    static const GradientPaintAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    GradientPaintAdapter() = default;
    ~GradientPaintAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_GRADIENT_PAINT_ADAPTER_H
