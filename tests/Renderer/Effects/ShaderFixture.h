// A shader factory with a game Lua state beside it: effect definitions are
// written as Lua table constructors and handed over as graphics.defineEffect
// does; the factory's log is captured per call.
#ifndef KEL_TESTS_RENDERER_EFFECTS_SHADER_FIXTURE_H
#define KEL_TESTS_RENDERER_EFFECTS_SHADER_FIXTURE_H

#include "tests/Support/CaptureStdout.h"

#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace KelTest {

// Test base that pairs a Kel::ShaderFactory with a fresh Lua state for each test and routes log
// output to standard output, so each helper can capture what the factory logs during one call.
// SetUp saves the log sink, then creates the state and the factory; TearDown undoes this in
// reverse, destroying the factory before the Lua state and restoring the sink last. Define,
// Undefine and New wrap DefineEffect, UndefineEffect and NewShader, returning their result and
// optionally the captured text.
class ShaderFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous sink is kept so TearDown can put it back; sending the log to standard
        // output is what lets CaptureStdout see the factory's messages.
        sink = Kel_LogGetSink();
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        L = Kel::Lua::New(true);
        Kel::LuaUserdataProxy::Initialize(L);
        factory.reset(new Kel::ShaderFactory(nullptr, Kel::ProgramHeader(), "glBackend"));
    }

    void TearDown() override
    {
        factory.reset();
        Kel::Lua::Delete(L);
        Kel_LogSetSink(sink);
    }

    // Runs "return <source>" in the game state and defines the result.
    bool Define(const std::string& source, std::string* log = nullptr)
    {
        int top = lua_gettop(L);
        EXPECT_EQ(0, luaL_dostring(L, ("return " + source).c_str())) << lua_tostring(L, -1);
        CaptureStdout capture;
        bool result = factory->DefineEffect(L, -1);
        std::string text = capture.Finish();
        if (log)
        {
            *log = text;
        }
        // The chunk must have left exactly one value; the stack is then reset to its height on
        // entry, whatever DefineEffect left on it.
        EXPECT_EQ(top + 1, lua_gettop(L));
        lua_settop(L, top);
        return result;
    }

    bool Undefine(const char* name, std::string* log = nullptr)
    {
        int top = lua_gettop(L);
        // A null name pushes the number 3 instead, so UndefineEffect receives an argument that is
        // not a string.
        if (name)
        {
            lua_pushstring(L, name);
        }
        else
        {
            lua_pushnumber(L, 3);
        }
        CaptureStdout capture;
        bool result = factory->UndefineEffect(L, -1);
        std::string text = capture.Finish();
        if (log)
        {
            *log = text;
        }
        lua_settop(L, top);
        return result;
    }

    std::unique_ptr<Kel::Shader> New(const char* name, std::string* log = nullptr)
    {
        // Only the log written during NewShader is captured, and the caller owns the returned
        // shader.
        CaptureStdout capture;
        std::unique_ptr<Kel::Shader> shader(factory->NewShader(Kel::ShaderName(name)));
        std::string text = capture.Finish();
        if (log)
        {
            *log = text;
        }
        return shader;
    }

    // The names graphics.listEffects would return.
    std::vector<std::string> List(Kel::ShaderCategory category)
    {
        factory->PushList(L, category);
        std::vector<std::string> names;
        // The loop reads PushList's table at index -1 from 1 to its length; each element is
        // pushed, copied as a string and popped, so the table stays on top until the final pop.
        for (int i = 1; i <= (int)lua_objlen(L, -1); ++i)
        {
            lua_rawgeti(L, -1, i);
            names.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return names;
    }

    lua_State* L = nullptr;
    std::unique_ptr<Kel::ShaderFactory> factory;
    // Holds the sink that was in force before SetUp, so TearDown can restore it.
    Kel_LogSink sink = kKel_LogSinkUndecided;
};

} // namespace KelTest

#endif
