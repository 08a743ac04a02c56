// A 64 x 64 headless display (content scale 1) running the `graphics`
// library for real, with helpers to write images into the game's folder
// and to run Lua cases that may fail or log.
#ifndef KEL_TESTS_DGRAPHICS_GRAPHICS_FIXTURE_H
#define KEL_TESTS_DGRAPHICS_GRAPHICS_FIXTURE_H

#include "tests/Support/HeadlessGame.h"

#include "Log.h"
#include "Runtime.h"
#include "platform/ios/kit/KitImageWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace KelGraphicsTest
{

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

const Color kBlack(0, 0, 0, 255);
const Color kWhite(255, 255, 255, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);

// What a Lua case gave: its error text, or the type name of its first
// result ("nil" for none) and, for a string, number or boolean, its text;
// and what it logged.
struct Outcome
{
    std::string error;
    std::string result;
    std::string value;
    std::string log;
};

class GraphicsTest : public ::testing::Test
{
protected:
    explicit GraphicsTest(int pixels = 64, const char* application = "content = { width = 64, height = 64 }")
        : d(pixels, pixels, application)
    {
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
    }

    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    lua_State* L() const { return d.Runtime().L(); }

    // Writes a straight-alpha RGBA PNG into the game's folder; pixel (x, y)
    // gives 0xRRGGBBAA.
    void WriteImage(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel)
    {
        std::vector<uint8_t> rgba((size_t)(w * h * 4));
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const uint32_t c = pixel(x, y);
                uint8_t* p = &rgba[(size_t)((y * w + x) * 4)];
                p[0] = uint8_t(c >> 24);
                p[1] = uint8_t(c >> 16);
                p[2] = uint8_t(c >> 8);
                p[3] = uint8_t(c);
            }
        }
        std::string error;
        ASSERT_TRUE(Kel::KitImageWriter::WritePNG((d.Path() + "/" + name).c_str(), (uint32_t)w, (uint32_t)h,
                                                  rgba.data(), error))
            << error;
    }

    std::string String(const char* expression)
    {
        const std::string chunk = std::string("return tostring(") + expression + ")";
        EXPECT_EQ(0, luaL_loadstring(L(), chunk.c_str()));
        EXPECT_EQ(0, lua_pcall(L(), 0, 1, 0)) << lua_tostring(L(), -1);
        std::string text = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return text;
    }

    // Runs `return <expression>` under pcall.
    Outcome Try(const std::string& expression)
    {
        Outcome outcome;
        const std::string chunk = "return " + expression;
        testing::internal::CaptureStdout();
        int status = luaL_loadstring(L(), chunk.c_str());
        if (0 == status)
        {
            status = lua_pcall(L(), 0, 1, 0);
        }
        outcome.log = testing::internal::GetCapturedStdout();
        if (0 != status)
        {
            outcome.error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
        }
        else
        {
            outcome.result = lua_typename(L(), lua_type(L(), -1));
            if (lua_isboolean(L(), -1))
            {
                outcome.value = lua_toboolean(L(), -1) ? "true" : "false";
            }
            else if (lua_isstring(L(), -1))
            {
                outcome.value = lua_tostring(L(), -1);
            }
        }
        lua_settop(L(), 0);
        return outcome;
    }

    HeadlessGame d;
};

} // namespace KelGraphicsTest

#endif
