// Sprites on the stage of the real runtime: the display advances them at
// the start of every frame and their events reach Lua; a listener that
// removes its sprite and collects it leaves the frame safe.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Sprites/SpriteObjectSequence.h"
#include "Display/Sprites/SpritePlayer.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace Kel::Test;

namespace {

Kel::Runtime* gRuntime = nullptr;
Kel::SpriteObject* gSprite = nullptr;

// Moves the sprite to the orphanage and runs a full collection, which
// deletes it: what a listener calling display.remove and collectgarbage does.
int DropSprite(lua_State*)
{
    if (gSprite)
    {
        gRuntime->GetDisplay().GetOrphanage()->Insert(-1, gSprite, false);
        gSprite = nullptr;
        gRuntime->Collect();
    }
    return 0;
}

Kel::SpriteObject* AddSprite(HeadlessGame& h, const char* face, const char* sequence)
{
    lua_State* L = h.Runtime().L();
    Kel_Allocator* allocator = h.Runtime().GetAllocator();
    Kel::ImageSheet* sheet = new Kel::ImageSheet(allocator, {}, 64, 16);
    for (int i = 0; i < 4; ++i)
    {
        sheet->AddFrame(new Kel::ImageFrame(*sheet, 16 * i, 0, 16, 16, 1, 1, false));
    }
    const Kel::ImageSheet::Ref ref(sheet);
    h.Run(std::string("face = ") + face);
    lua_getglobal(L, "face");
    Kel::SpriteObject* sprite = Kel::SpriteObject::Create(
        allocator, ref, &h.Runtime().GetDisplay().GetSpritePlayer(), &h.Runtime().GetDisplay(), L);
    sprite->SetListenerBits(Kel::DisplayObject::kSpriteListener, true);
    h.Run(std::string("seq = ") + sequence);
    lua_getglobal(L, "seq");
    sprite->AddSequence(Kel::SpriteObjectSequence::Create(allocator, L, -1));
    lua_pop(L, 1);
    h.Runtime().GetDisplay().GetStage()->Insert(-1, sprite, false);
    return sprite;
}

TEST(SpriteRuntime, TheDisplayPlaysSpritesEveryFrameAndTheirEventsReachLua)
{
    HeadlessGame h;
    h.Write("main.lua", "");
    h.Start();
    Kel::SpriteObject* sprite = AddSprite(
        h, "{ dispatchEvent = function(self, e) record(e.name .. ' ' .. e.phase) end }",
        "{ start = 1, count = 4, time = 400, loopCount = 1 }");
    sprite->Play();
    h.Recorded().clear();
    h.RunFrames(20); // 30 frames a second: past the 400 ms of the sequence
    EXPECT_EQ("sprite began, sprite next, sprite next, sprite ended", Join(h.Recorded()));
    EXPECT_EQ(3, sprite->GetFrame());
    EXPECT_EQ(1, h.Runtime().GetDisplay().GetSpritePlayer().GetNumSprites());
}

TEST(SpriteRuntime, AListenerThatRemovesAndCollectsItsSpriteLeavesTheRunSafe)
{
    HeadlessGame h;
    h.Write("main.lua", "");
    h.Start();
    gRuntime = &h.Runtime();
    lua_register(h.Runtime().L(), "dropSprite", DropSprite);
    Kel::SpriteObject* first = AddSprite(
        h, "{ dispatchEvent = function(self, e) record('first ' .. e.phase); dropSprite() end }",
        "{ start = 1, count = 4 }");
    gSprite = first;
    Kel::SpriteObject* second = AddSprite(
        h, "{ dispatchEvent = function(self, e) record('second ' .. e.phase) end }",
        "{ start = 1, count = 4 }");
    first->Play();
    second->Play();
    h.Recorded().clear();
    h.RunFrames(2);
    EXPECT_EQ("first began, second began, second next", Join(h.Recorded()));
    EXPECT_EQ(1, h.Runtime().GetDisplay().GetSpritePlayer().GetNumSprites());
    EXPECT_EQ(1, h.Runtime().GetDisplay().GetStage()->NumChildren());
    gRuntime = nullptr;
}

} // namespace
