// A fresh Lua state with the standard libraries for the tests of the Lua core.
#ifndef KEL_TESTS_LUA_TEST_STATE_H
#define KEL_TESTS_LUA_TEST_STATE_H

#include <string>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

struct LuaTestState
{
    lua_State* L = luaL_newstate();

    LuaTestState() { luaL_openlibs(L); }
    ~LuaTestState() { lua_close(L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    // Runs code in a protected call and answers its status; `text` receives
    // the first result (or the error message) as a string.
    int Run(const char* code, std::string* text = nullptr)
    {
        int top = lua_gettop(L);
        int status = luaL_loadstring(L, code);
        if (status == 0)
            status = lua_pcall(L, 0, 1, 0);
        if (text)
        {
            const char* s = lua_tostring(L, -1);
            *text = s ? s : "";
        }
        lua_settop(L, top);
        return status;
    }
};

#endif
