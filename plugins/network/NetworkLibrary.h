// Zolvin::NetworkLibrary: the native half of the `network` library, one per
// Lua state that opens it. It lives in a userdata anchored in the registry
// until the state closes; its "system" listener cancels every request on
// "applicationExit" before any event could reach a closing state.
#ifndef ZOLVIN_PLUGINS_NETWORK_NETWORKLIBRARY_H
#define ZOLVIN_PLUGINS_NETWORK_NETWORKLIBRARY_H

#include <map>
#include <string>

struct lua_State;

namespace Zolvin {

class ConnectionManager;
class PlatformReachability;

class NetworkLibrary
{
public:
    static const char kMetatableName[];

    static int Open(lua_State* L);
    static int Finalizer(lua_State* L);
    static int ValueForKey(lua_State* L);

    static int request(lua_State* L);
    static int cancel(lua_State* L);
    static int setStatusListener(lua_State* L);
    static int getConnectionStatus(lua_State* L);

private:
    NetworkLibrary();
    ~NetworkLibrary();

    static NetworkLibrary* Self(lua_State* L);
    static int ProcessSystemEvent(lua_State* L);
    static int Factory(lua_State* L);
    void AddSystemEventListener(lua_State* L);
    void RemoveSystemEventListener(lua_State* L);

    int fSystemListenerRef;
    std::map<std::string, PlatformReachability*> fReachabilityMap;
    ConnectionManager* fConnectionManager;
};

} // namespace Zolvin

#endif
