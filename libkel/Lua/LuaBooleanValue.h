// A boolean copied out of Lua (see Kel::LuaMap).
#ifndef KEL_LUA_BOOLEAN_VALUE_H
#define KEL_LUA_BOOLEAN_VALUE_H

#include "Lua/LuaValue.h"

namespace Kel {

class LuaBooleanValue : public LuaValue
{
public:
    explicit LuaBooleanValue(bool value) : LuaValue(kBoolean), fValue(value) {}

    bool GetBool() const { return fValue; }
    const void* Get() const override { return &fValue; }
    LuaValue* Clone() const override;

private:
    bool fValue;
};

} // namespace Kel

#endif
