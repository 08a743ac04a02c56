// Kel::BitmapPaintAdapter: the Lua properties of image paints, the texture
// transform that moves, scales and turns the picture inside its object
// (fill.x, fill.scaleX, fill.rotation). Other keys go to the paint adapter.
#ifndef KEL_DISPLAY_BITMAP_PAINT_ADAPTER_H
#define KEL_DISPLAY_BITMAP_PAINT_ADAPTER_H

#include "Display/Paints/PaintAdapter.h"

namespace Kel {

class BitmapPaintAdapter : public PaintAdapter
{
public:
    typedef PaintAdapter Super;

    static const BitmapPaintAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    BitmapPaintAdapter() = default;
    ~BitmapPaintAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_BITMAP_PAINT_ADAPTER_H
