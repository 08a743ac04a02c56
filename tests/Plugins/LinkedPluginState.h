// Kel::Test::LinkedPluginState: the Lua test state of the built-in modules
// with the plugins linked into the program in package.preload under their
// module names (the player finds the same openers among its exported
// symbols), and the host's preload of LuaSocket. Run() reports a failing
// chunk with its traceback; Output() runs a command and answers what it
// printed, for the oracles (python3, lua5.3, openssl).
#ifndef KEL_TESTS_PLUGINS_LINKED_PLUGIN_STATE_H
#define KEL_TESTS_PLUGINS_LINKED_PLUGIN_STATE_H

#include "tests/Support/LuaTestState.h"

#include "platform/ios/LibraryPreloadRuntimeDelegate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

extern "C" {
int luaopen_plugin_utf8(lua_State* L);
int luaopen_plugin_pack(lua_State* L);
int luaopen_pack(lua_State* L);
int luaopen_plugin_bit(lua_State* L);
int luaopen_plugin_openssl(lua_State* L);
}

namespace Kel {
namespace Test {

class LinkedPluginState : public LuaTestState
{
public:
    LinkedPluginState()
    {
        LibraryPreloadRuntimeDelegate::PreloadLibraries(L);
        const struct { const char* name; lua_CFunction opener; } kOpeners[] = {
            { "plugin.utf8", luaopen_plugin_utf8 }, { "plugin.pack", luaopen_plugin_pack },
            { "pack", luaopen_pack }, { "plugin.bit", luaopen_plugin_bit },
            { "plugin.openssl", luaopen_plugin_openssl },
        };
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        for (const auto& o : kOpeners)
        {
            lua_pushcfunction(L, o.opener);
            lua_setfield(L, -2, o.name);
        }
        lua_pop(L, 2);
    }

    // Runs the chunk; a failure is a test failure with the message.
    void Check(const std::string& chunk)
    {
        EXPECT_TRUE(Run(chunk.c_str())) << error;
    }

    // The text a chunk returns (its first result, as a string).
    std::string Text(const std::string& chunk)
    {
        std::string text;
        EXPECT_EQ(0, Call(chunk.c_str(), &text)) << text;
        return text;
    }
};

// What the command printed on standard output.
inline std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

} // namespace Test
} // namespace Kel

#endif
