// The interface through which a Lua proxy reaches its engine object. An
// object that Lua can touch makes its proxy on first use (InitProxy), hands
// it out (GetProxy), and forgets it when either side goes (DetachProxy
// clears the proxy's object link and the object's proxy field).
#ifndef KEL_MLUA_PROXYABLE_H
#define KEL_MLUA_PROXYABLE_H

struct lua_State;

namespace Kel {

class LuaProxy;

class MLuaProxyable
{
public:
    virtual void InitProxy(lua_State* L) = 0;
    virtual LuaProxy* GetProxy() const = 0;
    virtual void DetachProxy() = 0;

protected:
    ~MLuaProxyable() = default;
};

} // namespace Kel

#endif
