// The libraries a Lua state opens beyond the runtime's own, handed to the
// state when it is made (LuaContext::New). The floors above the runtime know
// their libraries; the Lua bridge names none of them.
//
// Each list ends with a null entry. An opener leaves the stack as it found
// it.
#ifndef KEL_LUA_OPENERS_H
#define KEL_LUA_OPENERS_H

extern "C" {
#include "lua.h"
}

namespace Kel {

struct LuaOpeners
{
    using Open = void (*)(lua_State* L);

    struct Preload
    {
        const char* module; // the name `require` takes
        lua_CFunction open; // the module's opener, run by `require`
    };

    // Opened in order, once the proxies' metatables are made.
    const Open* libraries;
    // Modules that `require` opens on first use.
    const Preload* preloads;
    // Run after the libraries, before the host hears of them: the loaders
    // of native plugins.
    const Open* loaders;
    // Run once the Lua-side runtime module has made the Runtime object.
    const Open* started;
};

} // namespace Kel

#endif
