// Zolvin::NSRequestCanceller: the requestId. Lua holds it as a full
// userdata of the metatable "luaL_RequestCanceller" carrying a counted
// reference; every push makes a new userdata and __eq compares what they
// carry, so an event's requestId equals the one the request returned. It
// stops reaching its connection once the connection ends.
#ifndef ZOLVIN_PLUGINS_NETWORK_NSREQUESTCANCELLER_H
#define ZOLVIN_PLUGINS_NETWORK_NSREQUESTCANCELLER_H

struct lua_State;

namespace Zolvin {

class ZolvinURLConnection;

class NSRequestCanceller
{
public:
    static const char kMetatableName[];

    static void RegisterClassWithLuaState(lua_State* L);
    // The canceller of the requestId at index, or null.
    static NSRequestCanceller* CheckWithLuaState(lua_State* L, int index);

    explicit NSRequestCanceller(ZolvinURLConnection* connection);
    void Retain() { ++fReferences; }
    void Release();

    void PushToLuaState(lua_State* L);
    void Cancel();
    bool IsCancelled() const { return fIsCancelled; }
    void ClearConnection() { fConnection = nullptr; }

private:
    ~NSRequestCanceller() = default;

    int fReferences;
    bool fIsCancelled;
    ZolvinURLConnection* fConnection;
};

} // namespace Zolvin

#endif
