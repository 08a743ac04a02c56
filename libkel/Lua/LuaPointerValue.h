// A light userdata copied out of Lua (see Kel::LuaMap).
#ifndef KEL_LUA_POINTER_VALUE_H
#define KEL_LUA_POINTER_VALUE_H

#include "Lua/LuaValue.h"

namespace Kel {

class LuaPointerValue : public LuaValue
{
public:
    explicit LuaPointerValue(void* value) : LuaValue(kLightUserdata), fValue(value) {}

    const void* Get() const override { return fValue; }
    LuaValue* Clone() const override;

private:
    void* fValue;
};

} // namespace Kel

#endif
