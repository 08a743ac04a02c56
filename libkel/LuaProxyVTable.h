// The property table of one kind of engine object: answers the reads and
// writes that Lua makes through the object's proxy. Implementations are
// static singletons with no state; the object is passed to every call.
//
// A read pushes the property's value and answers how many values it pushed;
// 0 means that the key is not one of this table's properties, and the proxy
// then asks the next table, and finally the object's Lua class. The key text
// is null when the Lua key is not a string.
#ifndef KEL_LUA_PROXY_VTABLE_H
#define KEL_LUA_PROXY_VTABLE_H

struct lua_State;

namespace Kel {

class MLuaProxyable;
class String;

class LuaProxyVTable
{
public:
    // dumping is true when called from DumpObjectProperties.
    virtual int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const = 0;
    // Sets key from the Lua value at valueIndex; true when the key was
    // accepted. The default refuses every key.
    virtual bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const;
    // The table this one extends; the default is the table itself.
    virtual const LuaProxyVTable& Parent() const;

    // Appends one "key": value pair per readable key to out, pairs joined by
    // ", ". Keys holding '#' and keys whose read pushes nothing are left
    // out. Answers 1. The per-type tables answer their "_properties" key
    // with it.
    static int DumpObjectProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object,
                                    const char* const keys[], int count, String& out);

protected:
    ~LuaProxyVTable() = default;
};

} // namespace Kel

#endif
