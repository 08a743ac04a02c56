// A sample plugin in C++ over Zolvin::LuaLibrary, built against the public
// headers only: `require "plugin.library"` opens it from a game's plugins
// folder. Its destructor runs when the Lua state closes, from code that must
// still be mapped then.
#include "ZolvinLuaLibrary.h"

#include <stdexcept>
#include <string>

namespace {

class ExampleLibrary : public Zolvin::LuaLibrary
{
public:
    ~ExampleLibrary() override { ZolvinLog("plugin.library: deleted\n"); }

    const char* GetName() const override { return "plugin.library"; }
    int GetVersion() const override { return 3; }

    const luaL_Reg* GetFunctions() const override
    {
        static const luaL_Reg kFunctions[] =
        {
            { "hello", Hello },
            { "fail", Fail },
            { nullptr, nullptr }
        };
        return kFunctions;
    }

    int ValueForKey(lua_State* L) override
    {
        const std::string key = lua_tostring(L, 2) ? lua_tostring(L, 2) : "";
        if ("answer" == key)
        {
            lua_pushinteger(L, 42);
            return 1;
        }
        if ("explode" == key)
        {
            throw std::runtime_error("no such property");
        }
        // Counts that are not what was pushed.
        if ("negative" == key)
        {
            lua_pushstring(L, "pushed");
            return -2;
        }
        if ("overcount" == key)
        {
            lua_pushstring(L, "one");
            return 3;
        }
        return 0;
    }

private:
    static int Hello(lua_State* L)
    {
        Zolvin::LuaLibrary* library = GetLibrary(L);
        lua_pushfstring(L, "hello from %s %d", library->GetName(), library->GetVersion());
        return 1;
    }

    // A C++ exception out of a library function becomes a Lua error.
    static int Fail(lua_State*)
    {
        throw std::runtime_error("the plugin gave up");
    }
};

} // namespace

ZOLVIN_API int luaopen_plugin_library(lua_State* L)
{
    return (new ExampleLibrary())->OpenWrapper(L);
}
