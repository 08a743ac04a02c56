// A sprite over an eight-frame sheet (frames 10 wide and 10 + index tall, so
// the shown frame can be read from the sprite's height too), a player of its
// own, and a Lua face whose dispatchEvent appends each sprite event's phase
// to the global list `events`; all in a started headless game.
#ifndef KEL_TESTS_DISPLAY_SPRITES_SPRITE_FIXTURE_H
#define KEL_TESTS_DISPLAY_SPRITES_SPRITE_FIXTURE_H

#include "SheetReader.h"

#include "Display/Sprites/ImageSheetPaint.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Sprites/SpriteObjectSequence.h"
#include "Display/Sprites/SpritePlayer.h"

#include <string>
#include <vector>

namespace KelTest
{

struct SpriteFixture
{
    SpriteFixture()
    :   allocator(game.Runtime().GetAllocator()),
        player(allocator)
    {
        StartSheetGame(game);
        L = game.L();
        std::string frames;
        for (int i = 0; i < 8; ++i)
        {
            frames += "{ x = " + std::to_string(10 * i) + ", y = 0, width = 10, height = "
                    + std::to_string(10 + i) + " },";
        }
        game.Run("events = {}; sheet = newSheet(128, 32, { frames = {" + frames + "} })");
        sheet = SheetOf(game);
    }

    // A sprite with a Lua face listening for sprite events and the
    // sequences given as Lua table constructors.
    Kel::SpriteObject* NewSprite(const std::vector<std::string>& sequences, bool listen = true)
    {
        game.Run("face = { dispatchEvent = function(self, e) events[#events + 1] = e.phase end }");
        lua_getglobal(L, "face");
        Kel::SpriteObject* sprite = Kel::SpriteObject::Create(allocator, sheet, &player, nullptr, L);
        sprite->SetListenerBits(Kel::DisplayObject::kSpriteListener, listen);
        for (const std::string& s : sequences)
        {
            sprite->AddSequence(NewSequence(s));
        }
        return sprite;
    }

    Kel::SpriteObjectSequence* NewSequence(const std::string& table)
    {
        game.Run("seq = " + table);
        lua_getglobal(L, "seq");
        Kel::SpriteObjectSequence* sequence = Kel::SpriteObjectSequence::Create(allocator, L, -1);
        lua_pop(L, 1);
        return sequence;
    }

    // The phases dispatched since the last call, joined by spaces.
    std::string TakeEvents()
    {
        lua_getglobal(L, "events");
        std::string joined;
        for (int i = 1, n = (int)lua_objlen(L, -1); i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            joined += (joined.empty() ? "" : " ") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        game.Run("events = {}");
        return joined;
    }

    static int32_t ShownFrame(const Kel::SpriteObject& sprite)
    {
        return sprite.GetFill()->GetFrame();
    }

    Kel::Test::HeadlessGame game;
    Kel_Allocator* allocator;
    lua_State* L = nullptr;
    Kel::SpritePlayer player;
    Kel::ImageSheet::Ref sheet;
};

} // namespace KelTest

#endif
