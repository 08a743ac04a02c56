/*
 * Binds the "network" Lua library. Open makes one NetworkLibrary, pins its userdata in the
 * registry, hooks the Runtime "system" event and publishes the native functions, and Factory
 * supplies the library's Lua half. request turns Lua parameters into a kit HTTP request run by a
 * ZolvinURLConnection tracked in the connection manager, and returns its requestId.
 * setStatusListener keeps one reachability watcher per host name. At application exit or on
 * finalization every live connection is cancelled, and the finalizer also deletes every watcher.
 */
#include "NetworkLibrary.h"

#include "ConnectionManager.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"
#include "NSRequestCanceller.h"
#include "Network/KitCharsets.h"
#include "NetworkRequestParameters.h"
#include "PlatformReachability.h"
#include "ZolvinURLConnection.h"

#include "Network/KitHttpClient.h"
#include "Network/KitReachabilityMonitor.h"

#include "ZolvinPlugin.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cstring>
#include <memory>

#include <strings.h>

int Kel_ChunkLoad_network(lua_State* L);

// Loads the library's Lua half as a function on the stack; Lua's load status.
ZOLVIN_API int ZolvinPluginLuaLoad_network(lua_State* L)
{
    return Kel_ChunkLoad_network(L);
}

ZOLVIN_API int luaopen_network(lua_State* L)
{
    return Zolvin::NetworkLibrary::Open(L);
}

namespace Zolvin {

const char NetworkLibrary::kMetatableName[] = "network.NetworkLibrary";

namespace {

bool IsWriteMethod(const std::string& method)
{
    // Only PUT, POST and PATCH, in any letter case, carry a body; for any other method the body
    // parameters are ignored.
    return 0 == strcasecmp(method.c_str(), "PUT") || 0 == strcasecmp(method.c_str(), "POST")
        || 0 == strcasecmp(method.c_str(), "PATCH");
}

} // namespace

NetworkLibrary::NetworkLibrary()
:   fSystemListenerRef(LUA_NOREF),
    fConnectionManager(new ConnectionManager())
{
}

NetworkLibrary::~NetworkLibrary()
{
    delete fConnectionManager;
}

NetworkLibrary* NetworkLibrary::Self(lua_State* L)
{
    return (NetworkLibrary*)lua_touserdata(L, lua_upvalueindex(1));
}

int NetworkLibrary::Factory(lua_State* L)
{
    // A chunk that fails to load is logged and popped, and the factory returns nothing.
    if (0 != ZolvinPluginLuaLoad_network(L))
    {
        ZolvinLog("ERROR: network: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    lua_pushstring(L, "network");
    // The chunk is called with the name "network", and its single result becomes the library.
    if (0 != ZolvinLuaDoCall(L, 1, 1))
    {
        return 0;
    }
    return 1;
}

int NetworkLibrary::Open(lua_State* L)
{
    ZolvinLuaNewGCMetatable(L, kMetatableName, Finalizer);
    NSRequestCanceller::RegisterClassWithLuaState(L);

    NetworkLibrary* library = new NetworkLibrary();
    library->AddSystemEventListener(L);

    NetworkLibrary** box = (NetworkLibrary**)lua_newuserdata(L, sizeof(NetworkLibrary*));
    *box = library;
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    lua_pushstring(L, kMetatableName);
    // The rawset pops both the name and the box. As a registry key, the box keeps the library
    // reachable, so its Finalizer is reached only as the state closes.
    lua_rawset(L, LUA_REGISTRYINDEX); // registry[box] = name: lives as long as the state

    const luaL_Reg functions[] = {
        { "setStatusListener", KEL_LUA_CHECKED(setStatusListener) },
        { "request_native", KEL_LUA_CHECKED(request) },
        { "cancel", KEL_LUA_CHECKED(cancel) },
        { "getConnectionStatus", KEL_LUA_CHECKED(getConnectionStatus) },
        { nullptr, nullptr },
    };
    if (!ZolvinLibraryNewWithFactory(L, Factory, functions, library))
    {
        return 0;
    }
    // The extension answers canDetectNetworkStatusChanges with true and returns nothing for every
    // other key.
    lua_pushcfunction(L, ValueForKey);
    ZolvinLibrarySetExtension(L, -2);
    return 1;
}

int NetworkLibrary::ValueForKey(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    if (key && 0 == strcmp(key, "canDetectNetworkStatusChanges"))
    {
        lua_pushboolean(L, 1);
        return 1;
    }
    return 0;
}

void NetworkLibrary::AddSystemEventListener(lua_State* L)
{
    lua_getglobal(L, "Runtime");
    // Without a Runtime table, no listener is added and fSystemListenerRef stays LUA_NOREF, so a
    // later removal does nothing.
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "addEventListener");
    lua_pushvalue(L, -2);
    lua_pushstring(L, "system");
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, ProcessSystemEvent, 1);
    // One copy of the closure goes into the registry so RemoveSystemEventListener can pass the
    // same function. The call runs Runtime:addEventListener("system", closure), and the final pop
    // drops Runtime.
    lua_pushvalue(L, -1);
    fSystemListenerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    ZolvinLuaDoCall(L, 3, 0);
    lua_pop(L, 1);
}

void NetworkLibrary::RemoveSystemEventListener(lua_State* L)
{
    if (LUA_NOREF == fSystemListenerRef)
    {
        return;
    }
    lua_getglobal(L, "Runtime");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "removeEventListener");
        lua_pushvalue(L, -2);
        lua_pushstring(L, "system");
        lua_rawgeti(L, LUA_REGISTRYINDEX, fSystemListenerRef);
        ZolvinLuaDoCall(L, 3, 0);
    }
    lua_pop(L, 1);
    // The reference is freed even without a Runtime table, so removal runs at most once per add.
    luaL_unref(L, LUA_REGISTRYINDEX, fSystemListenerRef);
    fSystemListenerRef = LUA_NOREF;
}

int NetworkLibrary::ProcessSystemEvent(lua_State* L)
{
    NetworkLibrary* library = Self(L);
    if (!lua_istable(L, 1))
    {
        return 0;
    }
    lua_getfield(L, 1, "type");
    const char* type = lua_tostring(L, -1);
    const bool exiting = type && 0 == strcmp(type, "applicationExit");
    lua_pop(L, 1);
    // Only "applicationExit" acts: the listener comes off first, then every live connection is
    // cancelled.
    if (exiting)
    {
        library->RemoveSystemEventListener(L);
        library->fConnectionManager->CancelAllConnections();
    }
    return 0;
}

int NetworkLibrary::Finalizer(lua_State* L)
{
    NetworkLibrary** box = (NetworkLibrary**)luaL_checkudata(L, 1, kMetatableName);
    NetworkLibrary* library = *box;
    if (!library)
    {
        return 0;
    }
    *box = nullptr;
    // The box was nulled before this cleanup, so a second call returns at once. Each watcher loses
    // its listener before it is deleted.
    for (auto& entry : library->fReachabilityMap)
    {
        entry.second->SetListener(L, nullptr);
        delete entry.second;
    }
    library->fReachabilityMap.clear();
    library->fConnectionManager->CancelAllConnections();
    delete library;
    return 0;
}

int NetworkLibrary::request(lua_State* L)
{
    NetworkLibrary* library = Self(L);
    std::unique_ptr<NetworkRequestParameters> p(new NetworkRequestParameters());
    p->InitWithLuaState(L);
    if (!p->fIsValid)
    {
        return 0;
    }

    Kel::KitHttpRequest r;
    r.url = p->fRequestURL;
    r.method = p->fMethod;
    // Timeouts under 1 second fall back to 30: an fTimeout of 0 gives 30.0, and 5 gives 5.0.
    r.timeout = p->fTimeout >= 1 ? (double)p->fTimeout : 30.0;
    r.followRedirects = p->fHandleRedirects;
    std::string encoding = "UTF-8";
    for (const auto& h : p->fRequestHeaders)
    {
        std::string value = h.second;
        // This applies only to a text body. A Content-Type with a charset picks the body's
        // encoding, which must be known, and one without gets UTF-8 appended, so "text/plain" is
        // sent as "text/plain; charset=UTF-8".
        if (0 == strcasecmp(h.first.c_str(), "Content-Type") && p->fIsBodyTypeText)
        {
            const std::string charset = NetworkRequestParameters::GetContentTypeEncoding(value);
            if (!charset.empty())
            {
                if (!Kel::KitCharsets::IsKnown(charset))
                {
                    Kel::LuaArgs::Raise(L, "Caller specified an unsupported character encoding in Content-Type charset, was: %s",
                                        charset.c_str());
                }
                encoding = charset;
            }
            else
            {
                value += "; charset=UTF-8";
            }
        }
        r.headers.emplace_back(h.first, value);
    }
    if (IsWriteMethod(p->fMethod))
    {
        switch (p->fBodyKind)
        {
        case NetworkRequestParameters::kFileBody:
            r.bodyKind = Kel::KitHttpRequest::Body::kFile;
            r.bodyPath = p->fBodyFile.fFullPath;
            break;
        case NetworkRequestParameters::kTextBody:
            r.bodyKind = Kel::KitHttpRequest::Body::kBytes;
            // A UTF-8 body is sent as given; for any other known charset the body is converted
            // from UTF-8.
            if (0 == strcasecmp(encoding.c_str(), "UTF-8"))
            {
                r.body = p->fRequestBody;
            }
            else if (!Kel::KitCharsets::Convert("UTF-8", encoding, p->fRequestBody, r.body))
            {
                // Never the UTF-8 bytes under another charset's label: the
                // server would read other text than the game's.
                Kel::LuaArgs::Raise(L, "The text body cannot be written in the Content-Type charset %s; send it in a "
                                    "charset that holds it (UTF-8) or as bytes with bodyType \"binary\"",
                                    encoding.c_str());
            }
            // The size is taken after conversion, so it counts the bytes sent, not the Lua
            // string's.
            p->fRequestBodySize = (int64_t)r.body.size();
            break;
        case NetworkRequestParameters::kBytesBody:
            r.bodyKind = Kel::KitHttpRequest::Body::kBytes;
            r.body = p->fRequestBody;
            break;
        default:
            break;
        }
    }
    std::string refusal;
    if (p->fHasResponse)
    {
        // A response path that is a resource file, or empty, is not used; the refusal goes to the
        // connection with the rest of the request.
        if (p->fResponse.fIsResourceFile || p->fResponse.fFullPath.empty())
        {
            refusal = "The response file cannot be written: ";
            refusal += p->fResponse.fFilename;
        }
        else
        {
            r.responseFile = p->fResponse.fFullPath;
        }
    }
    // A file body with no full path is refused the same way, unless a response refusal came first.
    if (refusal.empty() && Kel::KitHttpRequest::Body::kFile == r.bodyKind && p->fBodyFile.fFullPath.empty())
    {
        refusal = "The request body file could not be read: ";
        refusal += p->fBodyFile.fFilename;
    }

    ZolvinURLConnection* connection = new ZolvinURLConnection(r, std::move(p), *library->fConnectionManager, refusal);
    NSRequestCanceller* canceller = connection->GetRequestCanceller();
    // The extra reference keeps the canceller alive through BeginUpload and the push; the Release
    // afterwards leaves it to the new userdata and any other holder.
    canceller->Retain();
    connection->BeginUpload();
    canceller->PushToLuaState(L);
    canceller->Release();
    return 1;
}

int NetworkLibrary::cancel(lua_State* L)
{
    NSRequestCanceller* canceller = NSRequestCanceller::CheckWithLuaState(L, 1);
    if (!canceller)
    {
        // Anything but a requestId is logged and gets no result. A requestId gets true even if it
        // was already cancelled.
        ZolvinLog("network.cancel() expects a requestId returned from a call to network.request()\n");
        return 0;
    }
    canceller->Cancel();
    lua_pushboolean(L, 1);
    return 1;
}

int NetworkLibrary::setStatusListener(lua_State* L)
{
    NetworkLibrary* library = Self(L);
    if (LUA_TSTRING != lua_type(L, 1))
    {
        // luaL_where at level 2 puts the Lua caller's position before the message, and the pop
        // removes that string.
        luaL_where(L, 2);
        ZolvinLog("ERROR: network: %sinvalid parameter: First argument to network.setStatusListener() should be a "
                  "host name string\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    const std::string host = lua_tostring(L, 1);
    auto it = library->fReachabilityMap.find(host);
    // A nil or missing listener removes the host's watcher, if there is one, taking it out of the
    // map before it is deleted.
    if (lua_isnoneornil(L, 2))
    {
        if (it != library->fReachabilityMap.end())
        {
            PlatformReachability* r = it->second;
            library->fReachabilityMap.erase(it);
            r->SetListener(L, nullptr);
            delete r;
        }
        return 0;
    }
    if (!ZolvinLuaIsListener(L, 2, PlatformReachability::kReachabilityListenerEvent))
    {
        luaL_where(L, 2);
        ZolvinLog("ERROR: network: %sinvalid parameter: Second argument to network.setStatusListener(), if provided, "
                  "must be a listener or nil\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    // A new listener replaces any earlier one for the same host, and a host seen for the first
    // time gets a new watcher kept by name.
    ZolvinLuaRef ref = ZolvinLuaNewRef(L, 2);
    PlatformReachability* r;
    if (it == library->fReachabilityMap.end())
    {
        r = PlatformReachability::Create(L, host);
        library->fReachabilityMap[host] = r;
    }
    else
    {
        r = it->second;
    }
    r->SetListener(L, ref);
    return 0;
}

int NetworkLibrary::getConnectionStatus(lua_State* L)
{
    bool mobile = false;
    const bool connected = Kel::KitReachabilityMonitor::HasDefaultRoute(mobile);
    lua_createtable(L, 0, 2);
    lua_pushboolean(L, connected);
    lua_setfield(L, -2, "isConnected");
    // isMobile is true only while a default route exists.
    lua_pushboolean(L, connected && mobile);
    lua_setfield(L, -2, "isMobile");
    return 1;
}

} // namespace Zolvin
