// A read-only Lua userdata whose fields are answered by a property table,
// for library fields computed on every read (the system library's
// orientation). The property table is called with a placeholder object that
// stands for no engine object.
//
// Ownership: the first Push hands the constant to its Lua userdata, whose
// finalizer deletes it; push it once.
#ifndef KEL_LUA_PROXY_CONSTANT_H
#define KEL_LUA_PROXY_CONSTANT_H

struct lua_State;

namespace Kel {

class LuaProxyVTable;
class MLuaProxyable;

class LuaProxyConstant
{
public:
    static const char kMetatableName[]; // "ProxyConstant"

    explicit LuaProxyConstant(const LuaProxyVTable& table);
    virtual ~LuaProxyConstant();

    LuaProxyConstant(const LuaProxyConstant&) = delete;
    LuaProxyConstant& operator=(const LuaProxyConstant&) = delete;

    void Push(lua_State* L);
    const LuaProxyVTable& GetVTable() const { return fVTable; }

    // The object that constants pass to their property table.
    static MLuaProxyable& Placeholder();

    // Registers the "ProxyConstant" metatable (__index, __gc).
    static void Initialize(lua_State* L);
    static int Index(lua_State* L);
    static int Finalizer(lua_State* L);

private:
    const LuaProxyVTable& fVTable;
};

} // namespace Kel

#endif
