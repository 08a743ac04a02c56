// A headless game whose content units are its pixels (64 x 64 unless told
// otherwise), for running the `display` library from Lua: Do() runs a chunk
// and keeps its error and its log lines; Object() finds the display object
// behind a global proxy table. The game also gets newImageSheet (the image
// sheet reader the graphics library uses) and PNG files made on the spot.
#ifndef KEL_TESTS_DLIB_DISPLAY_LIB_FIXTURE_H
#define KEL_TESTS_DLIB_DISPLAY_LIB_FIXTURE_H

#include "tests/Support/HeadlessGame.h"

#include "Display/Display.h"
#include "Display/DisplayDefaults.h"
#include "Display/DisplayObject.h"
#include "Display/GroupObject.h"
#include "Display/ImageSheet.h"
#include "Display/StageObject.h"
#include "Log.h"
#include "LuaProxy.h"
#include "Runtime.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace KelTest
{

inline std::string Config(bool v1, int width = 64, int height = 64)
{
    return "content = { width = " + std::to_string(width) + ", height = " + std::to_string(height)
        + (v1 ? ", graphicsCompatibility = 1" : "") + " }";
}

struct DisplayLibGame
{
    explicit DisplayLibGame(bool v1 = false, int width = 64, int height = 64)
    :   d(width, height, Config(v1, width, height))
    {
        if (d.IsValid())
        {
            L = d.Runtime().L();
            Kel::ImageSheet::InitializeMetatable(L);
            lua_register(L, "newImageSheet", Kel::ImageSheet::CreateAndPush);
        }
    }

    // Runs chunk; answers "" or the raised error. The log lines it wrote
    // are in log.
    std::string Do(const std::string& chunk)
    {
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        testing::internal::CaptureStdout();
        const int top = lua_gettop(L);
        std::string error;
        if (0 != luaL_loadstring(L, chunk.c_str()) || 0 != lua_pcall(L, 0, 0, 0))
        {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        }
        lua_settop(L, top);
        log = testing::internal::GetCapturedStdout();
        return error;
    }

    // The display object behind the global proxy table name (null when
    // there is none).
    Kel::DisplayObject* Object(const char* name)
    {
        lua_getglobal(L, name);
        Kel::MLuaProxyable* object = lua_istable(L, -1) ? Kel::LuaProxy::GetProxyableObject(L, -1) : nullptr;
        lua_pop(L, 1);
        return static_cast<Kel::DisplayObject*>(object);
    }

    template <typename T>
    T* As(const char* name)
    {
        return static_cast<T*>(Object(name));
    }

    bool Global(const char* name, double& value)
    {
        lua_getglobal(L, name);
        const bool ok = LUA_TNUMBER == lua_type(L, -1);
        value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return ok;
    }

    // An opaque single-colour PNG in the game's folder.
    void WritePNG(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = 255;
        }
        WritePNG(name, width, height, pixels);
    }

    void WritePNG(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba)
    {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (d.Path() + "/" + name).c_str(), 0, rgba.data(), 0, nullptr));
    }

    Kel::Test::Pixels Frame()
    {
        d.Invalidate();
        d.RunFrames();
        return d.ReadPixels();
    }

    Kel::Test::HeadlessGame d;
    lua_State* L = nullptr;
    std::string log;
};

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace KelTest

#endif
