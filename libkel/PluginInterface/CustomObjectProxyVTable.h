// Kel::CustomObjectProxyVTable<T>: the property table of a plugin's display
// objects of one kind. Reads and writes run the object's Value and SetValue
// hooks around the kind's own table (Parent), which answers everything else
// exactly as for a plain object of the kind. One static instance per kind,
// made on first use from the kind's table.
#ifndef KEL_PLUGINS_CUSTOMOBJECTPROXYVTABLE_H
#define KEL_PLUGINS_CUSTOMOBJECTPROXYVTABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

template <typename T>
class CustomObject;

template <typename T>
class CustomObjectProxyVTable : public LuaProxyVTable
{
public:
    // base is the kind's own table; every object of a kind has the same.
    static const CustomObjectProxyVTable& Constant(const LuaProxyVTable& base)
    {
        static const CustomObjectProxyVTable table(base);
        return table;
    }

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override
    {
        const CustomObject<T>& self = static_cast<const CustomObject<T>&>(static_cast<const T&>(object));
        return self.Hooks().ValueForKey(&self, fBase, L, object, key, dumping);
    }

    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override
    {
        CustomObject<T>& self = static_cast<CustomObject<T>&>(static_cast<T&>(object));
        return self.Hooks().SetValueForKey(&self, fBase, L, object, key, valueIndex);
    }

    const LuaProxyVTable& Parent() const override { return fBase; }
    const CustomObjectProxyVTable& Self() const { return *this; }

private:
    explicit CustomObjectProxyVTable(const LuaProxyVTable& base) : fBase(base) {}

    const LuaProxyVTable& fBase;
};

} // namespace Kel

#endif // KEL_PLUGINS_CUSTOMOBJECTPROXYVTABLE_H
