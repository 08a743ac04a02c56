// Kel::PaintAdapter: how Lua reads and writes a paint through its userdata
// proxy (object.fill.r = 0.5, object.fill.effect = "filter.blur"). It
// answers plain colour paints and is the last fallback of every other paint
// kind's adapter.
#ifndef KEL_DISPLAY_PAINT_ADAPTER_H
#define KEL_DISPLAY_PAINT_ADAPTER_H

#include "Lua/MLuaUserdataAdapter.h"

namespace Kel {

class Paint;

class PaintAdapter : public MLuaUserdataAdapter
{
public:
    static const PaintAdapter& Constant();

    // The paint behind a proxy (null once the paint is gone).
    static Paint* PaintOf(const LuaUserdataProxy& proxy);

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    // The paint forgets its proxy, so its next push makes a new one.
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    PaintAdapter() = default;
    ~PaintAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_PAINT_ADAPTER_H
