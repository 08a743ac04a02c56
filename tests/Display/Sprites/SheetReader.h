// newSheet(textureWidth, textureHeight, options) for the sprite tests, given
// to a headless game: an image sheet read from the options the way the
// graphics library reads one, over a texture of that pixel size (no texture
// is made), with the display's defaults.
#ifndef KEL_TESTS_DISPLAY_SPRITES_SHEET_READER_H
#define KEL_TESTS_DISPLAY_SPRITES_SHEET_READER_H

#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayDefaults.h"
#include "Display/Scene/Display.h"
#include "Display/Sprites/ImageSheet.h"
#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"

#include <memory>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace KelTest
{

inline int NewSheet(lua_State* L)
{
    Kel::Runtime* runtime = Kel::LuaContext::GetRuntime(L);
    luaL_checktype(L, 3, LUA_TTABLE);
    std::unique_ptr<Kel::ImageSheet> sheet(new Kel::ImageSheet(
        runtime->GetAllocator(), Kel::SharedPtr<Kel::TextureResource>(),
        (int32_t)luaL_checkinteger(L, 1), (int32_t)luaL_checkinteger(L, 2)));
    Kel::ImageSheet::Initialize(*sheet, L, 3, &runtime->GetDisplay().GetDefaults());
    Kel::ImageSheet::PushUserdata(L, Kel::ImageSheet::Ref(sheet.release()));
    return 1;
}

// Starts the game (main.lua empty, its display drawing nowhere) and gives
// it newSheet.
inline void StartSheetGame(Kel::Test::HeadlessGame& game)
{
    game.Write("main.lua", "");
    ASSERT_TRUE(game.Start());
    lua_register(game.L(), "newSheet", NewSheet);
}

// The sheet held by a global.
inline Kel::ImageSheet::Ref SheetOf(Kel::Test::HeadlessGame& game, const char* global = "sheet")
{
    lua_State* L = game.L();
    lua_getglobal(L, global);
    const Kel::ImageSheet::Ref* ref = Kel::ImageSheet::TestUserdata(L, -1);
    Kel::ImageSheet::Ref copy = ref ? *ref : Kel::ImageSheet::Ref();
    lua_pop(L, 1);
    return copy;
}

} // namespace KelTest

#endif
