// The property adapter of a kind of engine object that Lua sees as a
// userdata proxy (paths, paints, shader data, texture resources). Adapters
// are static singletons; the proxy carries the object.
#ifndef KEL_MLUA_USERDATA_ADAPTER_H
#define KEL_MLUA_USERDATA_ADAPTER_H

struct lua_State;

namespace Kel {

class LuaUserdataProxy;
class StringHash;

class MLuaUserdataAdapter
{
public:
    // Pushes the key's value for the proxy's object; answers the number of
    // values pushed, 0 for an unknown key.
    virtual int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const = 0;
    // Sets the key from the Lua value at valueIndex; the default refuses.
    virtual bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const;
    // Told when the proxy lets go of its object; the default does nothing.
    virtual void WillFinalize(LuaUserdataProxy& proxy) const;
    // The adapter's key table; its key list (as written) and count serve the
    // "_properties" dump.
    virtual const StringHash* GetHash(lua_State* L) const = 0;

protected:
    ~MLuaUserdataAdapter() = default;
};

} // namespace Kel

#endif
