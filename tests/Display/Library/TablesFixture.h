// A game running headless, shared by the tests of one suite, in which Lua
// reads and writes display objects through their proxy tables.
//
// Eval runs a chunk named "test.lua" (so positions read "test.lua:<line>: ")
// and answers its results passed through tostring and joined by spaces, or
// "error: " and the message. Each test starts with an empty stage; what a
// test left there is removed and collected after it.
#ifndef KEL_TESTS_DTABLES_TABLES_FIXTURE_H
#define KEL_TESTS_DTABLES_TABLES_FIXTURE_H

#include "tests/Support/HeadlessGame.h"

#include "Log.h"
#include "Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <string>

namespace KelTables {

class TablesTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        sDisplay = new Kel::Test::HeadlessGame(320, 480, "content = { width = 320, height = 480 }");
    }

    static void TearDownTestSuite()
    {
        delete sDisplay;
        sDisplay = nullptr;
    }

protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(*sDisplay);
    }

    void TearDown() override
    {
        if (sDisplay->IsValid())
        {
            Eval("local s = display.getCurrentStage()\n"
                 "for i = s.numChildren, 1, -1 do s[i]:removeSelf() end\n"
                 "collectgarbage('collect')");
        }
    }

public:
    static Kel::Test::HeadlessGame& D() { return *sDisplay; }
    static lua_State* L() { return sDisplay->Runtime().L(); }

    static std::string Eval(const std::string& chunk)
    {
        lua_State* L = TablesTest::L();
        const int top = lua_gettop(L);
        std::string out;
        if (0 != luaL_loadbuffer(L, chunk.data(), chunk.size(), "@test.lua") || 0 != lua_pcall(L, 0, LUA_MULTRET, 0))
        {
            const char* message = lua_tostring(L, -1);
            out = std::string("error: ") + (message ? message : "(no message)");
        }
        else
        {
            for (int i = top + 1, n = lua_gettop(L); i <= n; ++i)
            {
                lua_getglobal(L, "tostring");
                lua_pushvalue(L, i);
                lua_call(L, 1, 1);
                if (i > top + 1)
                {
                    out += " ";
                }
                out += lua_tostring(L, -1);
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
        return out;
    }

    // Eval with the engine log captured; the log goes to log.
    static std::string EvalLogged(const std::string& chunk, std::string& log)
    {
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        testing::internal::CaptureStdout();
        std::string result = Eval(chunk);
        log = testing::internal::GetCapturedStdout();
        return result;
    }

private:
    static inline Kel::Test::HeadlessGame* sDisplay = nullptr;
};

// One Lua chunk and what Eval answers for it.
struct Case
{
    const char* chunk;
    const char* expected;
};

inline std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.chunk;
}

} // namespace KelTables

#endif
