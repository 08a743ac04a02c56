// A bare Lua state with the "ImageSheet" type and a function
// newSheet(textureWidth, textureHeight, options) that reads an image sheet
// the way the graphics library does, over a texture of that pixel size.
#ifndef KEL_TESTS_SPRITES_LUA_SHEET_FIXTURE_H
#define KEL_TESTS_SPRITES_LUA_SHEET_FIXTURE_H

#include "Allocator.h"
#include "Display/DisplayDefaults.h"
#include "Display/ImageSheet.h"

#include <memory>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace KelTest
{

struct LuaSheetFixture
{
    LuaSheetFixture()
    :   allocator(Kel_AllocatorCreate()),
        L(luaL_newstate())
    {
        luaL_openlibs(L);
        Kel::ImageSheet::InitializeMetatable(L);
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, NewSheet, 1);
        lua_setglobal(L, "newSheet");
    }

    ~LuaSheetFixture()
    {
        lua_close(L);
        Kel_AllocatorRelease(allocator);
    }

    static int NewSheet(lua_State* L)
    {
        auto* self = static_cast<LuaSheetFixture*>(lua_touserdata(L, lua_upvalueindex(1)));
        luaL_checktype(L, 3, LUA_TTABLE);
        std::unique_ptr<Kel::ImageSheet> sheet(new Kel::ImageSheet(
            self->allocator, Kel::SharedPtr<Kel::TextureResource>(),
            (int32_t)luaL_checkinteger(L, 1), (int32_t)luaL_checkinteger(L, 2)));
        Kel::ImageSheet::Initialize(*sheet, L, 3, &self->defaults);
        Kel::ImageSheet::PushUserdata(L, Kel::ImageSheet::Ref(sheet.release()));
        return 1;
    }

    // Runs the chunk; "" when it succeeded, else the error message.
    std::string Run(const std::string& chunk)
    {
        if (0 == luaL_dostring(L, chunk.c_str()))
        {
            return "";
        }
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return message;
    }

    // The sheet held by a global ("sheet" by default).
    Kel::ImageSheet::Ref Global(const char* name = "sheet")
    {
        lua_getglobal(L, name);
        const Kel::ImageSheet::Ref* ref = Kel::ImageSheet::TestUserdata(L, -1);
        Kel::ImageSheet::Ref copy = ref ? *ref : Kel::ImageSheet::Ref();
        lua_pop(L, 1);
        return copy;
    }

    Kel_Allocator* allocator;
    lua_State* L;
    Kel::DisplayDefaults defaults;
};

} // namespace KelTest

#endif
