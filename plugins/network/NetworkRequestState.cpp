/*
 * Holds what the next networkRequest event of a request says and writes it into an event table.
 * PushToLuaState fills the table on top of the stack, adding responseHeaders only after
 * SetResponseHeaders ran, a response only when fResponseKind is set, and debug values only when
 * debugging was asked for. The canceller given to the constructor is retained for the state's life
 * and pushed as requestId. A response file's base directory is kept as an opaque pointer and
 * turned back into the matching value of the system table when the event is pushed.
 */
#include "NetworkRequestState.h"

#include "NSRequestCanceller.h"

#include <algorithm>

#include <strings.h>

extern "C" {
#include "lua.h"
}

namespace Zolvin {

namespace {

// The directory constant of the system library whose userdata is the one
// the request was given (the file record keeps it as an opaque pointer).
bool PushDirectoryConstant(lua_State* L, const void* constant)
{
    // A null pointer pushes nothing.
    if (!constant)
    {
        return false;
    }
    lua_getglobal(L, "system");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnil(L);
    // Scans every entry of system for a userdata with the same pointer. On a match the value
    // replaces the system table in its slot and the key is popped, leaving exactly that value
    // pushed; with no match, the stack is left as found.
    while (lua_next(L, -2))
    {
        if (lua_isuserdata(L, -1) && lua_touserdata(L, -1) == constant)
        {
            lua_replace(L, -3); // the constant in the system table's place
            lua_pop(L, 1);      // the key
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

} // namespace

NetworkRequestState::NetworkRequestState(const std::string& url, bool isDebug, NSRequestCanceller* canceller)
:   fRequestURL(url),
    fRequestCanceller(canceller),
    fIsDebug(isDebug)
{
    // Retained here and released in the destructor; copying is deleted so the two stay paired.
    if (fRequestCanceller)
    {
        fRequestCanceller->Retain();
    }
    if (isDebug)
    {
        fDebugValues["isDebug"] = "true";
    }
}

NetworkRequestState::~NetworkRequestState()
{
    if (fRequestCanceller)
    {
        fRequestCanceller->Release();
    }
}

void NetworkRequestState::SetDebugValue(const char* key, const std::string& value)
{
    // Ignored unless debugging was asked for, so callers may set values freely.
    if (fIsDebug)
    {
        fDebugValues[key] = value;
    }
}

void NetworkRequestState::SetResponseHeaders(const std::vector<std::pair<std::string, std::string>>& fields)
{
    fHasResponseHeaders = true;
    fResponseHeaders.clear();
    for (const auto& field : fields)
    {
        // Each field is looked up among those already kept: "Accept: a" then "accept: b" gives one
        // entry named "Accept" holding "a, b".
        auto same = std::find_if(fResponseHeaders.begin(), fResponseHeaders.end(),
                                 [&field](const std::pair<std::string, std::string>& h) {
                                     return 0 == strcasecmp(h.first.c_str(), field.first.c_str());
                                 });
        if (same == fResponseHeaders.end())
        {
            fResponseHeaders.push_back(field);
            continue;
        }
        same->second += 0 == strcasecmp(field.first.c_str(), "Set-Cookie") ? "\n" : ", ";
        same->second += field.second;
    }
}

void NetworkRequestState::PushToLuaState(lua_State* L) const
{
    // Fields go to the saved index, while nested tables are filled through -2 before being set.
    const int event = lua_gettop(L);
    lua_pushboolean(L, fIsError);
    lua_setfield(L, event, "isError");
    lua_pushstring(L, "networkRequest");
    lua_setfield(L, event, "name");
    lua_pushstring(L, fPhase.c_str());
    lua_setfield(L, event, "phase");
    if (fHasResponseHeaders)
    {
        lua_createtable(L, 0, (int)fResponseHeaders.size());
        for (const auto& h : fResponseHeaders)
        {
            lua_pushlstring(L, h.second.data(), h.second.size());
            lua_setfield(L, -2, h.first.c_str());
        }
        lua_setfield(L, event, "responseHeaders");
    }
    if (kNoResponse != fResponseKind)
    {
        lua_pushstring(L, fResponseType.c_str());
        lua_setfield(L, event, "responseType");
        if (kFileResponse == fResponseKind)
        {
            lua_createtable(L, 0, 3);
            lua_pushstring(L, fResponseFile.fFilename.c_str());
            lua_setfield(L, -2, "filename");
            // baseDirectory is left out when no system value matches.
            if (PushDirectoryConstant(L, fResponseFile.fBaseDirectory))
            {
                lua_setfield(L, -2, "baseDirectory");
            }
            lua_pushstring(L, fResponseFile.fFullPath.c_str());
            lua_setfield(L, -2, "fullPath");
        }
        else if (kTextResponse == fResponseKind)
        {
            lua_pushstring(L, fResponse.c_str()); // text ends at its first zero character
        }
        else
        {
            lua_pushlstring(L, fResponse.data(), fResponse.size());
        }
        lua_setfield(L, event, "response");
    }
    // status is -1 until something sets it.
    lua_pushinteger(L, (lua_Integer)fStatus);
    lua_setfield(L, event, "status");
    lua_pushstring(L, fRequestURL.c_str());
    lua_setfield(L, event, "url");
    if (fRequestCanceller)
    {
        fRequestCanceller->PushToLuaState(L);
        lua_setfield(L, event, "requestId");
    }
    // Byte counts are pushed as lua_Number.
    lua_pushnumber(L, (lua_Number)fBytesTransferred);
    lua_setfield(L, event, "bytesTransferred");
    lua_pushnumber(L, (lua_Number)fBytesEstimated);
    lua_setfield(L, event, "bytesEstimated");
    if (fIsDebug)
    {
        lua_createtable(L, 0, (int)fDebugValues.size());
        for (const auto& d : fDebugValues)
        {
            lua_pushstring(L, d.second.c_str());
            lua_setfield(L, -2, d.first.c_str());
        }
        lua_setfield(L, event, "debug");
    }
}

} // namespace Zolvin
