// A number copied out of Lua (see Kel::LuaMap).
#ifndef KEL_LUA_NUMBER_VALUE_H
#define KEL_LUA_NUMBER_VALUE_H

#include "Lua/LuaValue.h"

namespace Kel {

class LuaNumberValue : public LuaValue
{
public:
    explicit LuaNumberValue(double value) : LuaValue(kNumber), fValue(value) {}

    double GetNumber() const { return fValue; }
    const void* Get() const override { return &fValue; }
    LuaValue* Clone() const override;

private:
    double fValue;
};

} // namespace Kel

#endif
