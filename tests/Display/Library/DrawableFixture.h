// A whole headless runtime (64 x 64 content on 64 x 64 pixels) whose game
// state runs the scripts of the drawable-property tests, with helpers to
// hand C++-built objects to Lua, run checks written as Lua expressions and
// capture what a script logs.
#ifndef KEL_TESTS_DDRAW_DRAWABLE_FIXTURE_H
#define KEL_TESTS_DDRAW_DRAWABLE_FIXTURE_H

#include "tests/Support/HeadlessGame.h"

#include "Display/DisplayObject.h"
#include "Display/GroupObject.h"
#include "Display/StageObject.h"
#include "Log.h"
#include "Runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace KelTest
{

class DrawableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        d.reset(new Kel::Test::HeadlessGame(64, 64, "content = { width = 64, height = 64 }"));
        if (!d->IsValid())
        {
            GTEST_SKIP() << d->Error();
        }
        L = d->Runtime().L();
    }

    // Inserts the object into the group (the stage when null), gives it
    // its Lua face and stores that as the global name.
    template <typename T>
    T* Adopt(T* object, const char* name, Kel::GroupObject* parent = nullptr)
    {
        (parent ? *parent : static_cast<Kel::GroupObject&>(d->Stage())).Insert(-1, object, false);
        object->InitProxy(L);
        object->PushProxy(L);
        lua_setglobal(L, name);
        return object;
    }

    // Runs the chunk; "" when it succeeded, else the error message.
    std::string Try(const std::string& chunk)
    {
        std::string message;
        if (0 != luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") || 0 != lua_pcall(L, 0, 0, 0))
        {
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
        }
        return message;
    }

    // Runs the chunk, which must succeed; answers what it logged.
    std::string Logged(const std::string& chunk)
    {
        testing::internal::CaptureStdout();
        const std::string error = Try(chunk);
        std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ("", error) << chunk;
        return logged;
    }

    // Each entry is a Lua expression that must be true after setup ran.
    void ExpectAll(const std::string& setup, const std::vector<std::string>& checks)
    {
        ASSERT_EQ("", Try(setup));
        for (const std::string& check : checks)
        {
            EXPECT_EQ("", Try("assert(" + check + ")")) << check;
        }
    }

    // The pixel at a content point after one more frame.
    Kel::Test::Color Drawn(int x, int y)
    {
        d->RunFrames();
        return d->ReadPixels().At(x, y);
    }

    std::unique_ptr<Kel::Test::HeadlessGame> d;
    lua_State* L = nullptr;
};

// Whether logged holds a warning line carrying text.
inline testing::AssertionResult Warned(const std::string& logged, const std::string& text)
{
    const size_t prefix = logged.find("WARNING: ");
    if (prefix != std::string::npos && logged.find(text, prefix) != std::string::npos)
    {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "logged: " << logged;
}

} // namespace KelTest

#endif
