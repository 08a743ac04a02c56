/*
 * Builds the open-URL event under the same name "system" as SystemEvent, with type
 * "applicationOpen", the URL, the command-line arguments as a Lua array and the directory.
 */
#include "Events/SystemOpenEvent.h"

#include "Events/SystemEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char SystemOpenEvent::kName[] = "system";

SystemOpenEvent::SystemOpenEvent(const char* url)
:   fUrl(url),
    fArguments(nullptr),
    fArgumentCount(0),
    fDirectory(nullptr)
{
}

const char* SystemOpenEvent::Name() const
{
    return kName;
}

int SystemOpenEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "type", SystemEvent::StringForType(SystemEvent::kApplicationOpen));
    SetString(L, "url", fUrl);
    // The event table sits below the new array, so rawseti at -2 targets the array and the later
    // setfield at -2 stores it in the event. A null array or entry becomes "": arguments {"-x",
    // null} with count 2 give {"-x", ""}.
    lua_createtable(L, fArgumentCount > 0 ? fArgumentCount : 0, 0);
    for (int i = 0; i < fArgumentCount; ++i)
    {
        const char* argument = fArguments ? fArguments[i] : nullptr;
        lua_pushstring(L, argument ? argument : "");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "commandLineArgs");
    SetString(L, "commandLineDir", fDirectory);
    return 1;
}

} // namespace Kel
