// A string copied out of Lua (see Kel::LuaMap).
#ifndef KEL_LUA_STRING_VALUE_H
#define KEL_LUA_STRING_VALUE_H

#include "Lua/LuaValue.h"

#include <string>

namespace Kel {

class LuaStringValue : public LuaValue
{
public:
    explicit LuaStringValue(std::string value) : LuaValue(kString), fValue(std::move(value)) {}

    std::string GetString() const { return fValue; }
    const void* Get() const override { return &fValue; }
    LuaValue* Clone() const override;

private:
    std::string fValue;
};

} // namespace Kel

#endif
