// Image sheets and emitters made from image files through the runtime's
// texture factory, as the graphics and display libraries make them: a
// missing image gives nothing, bad arguments and options raise Lua errors.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"
#include "Display/Sprites/EmitterObject.h"
#include "Display/Sprites/ImageSheet.h"
#include "Runtime/LuaContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

extern "C" {
#include "lua.h"
}

using namespace Kel::Test;

namespace {

// Backs the Lua function newEmitter. It builds an emitter from the options table at argument 1,
// then returns two values: its particle limit after Initialize, and true when the display's scene
// no longer reports itself valid. The test reads that flag as the emitter asking for the frames to
// be redrawn.
int NewEmitter(lua_State* L)
{
    Kel::Runtime* runtime = Kel::LuaContext::GetRuntime(L);
    std::unique_ptr<Kel::EmitterObject> emitter(new Kel::EmitterObject(runtime->GetAllocator()));
    emitter->Initialize(L, runtime->GetDisplay());
    lua_pushinteger(L, emitter->GetMaxParticles());
    lua_pushboolean(L, runtime->GetDisplay().GetScene().IsValid() ? 0 : 1);
    return 2; // the emitter goes with this call
}

// Writes an image into the game's folder with ImageMagick's convert, for example "-size 64x32
// xc:red" for a solid red 64 x 32 picture. It drops stderr and is true only for exit status 0, so
// a machine without the tool skips the test instead of failing it.
bool MakeImage(const GameFolder& game, const char* recipe, const char* name)
{
    const std::string command = std::string("convert ") + recipe + " '" + game.Path() + "/" + name + "' 2>/dev/null";
    return 0 == std::system(command.c_str());
}

struct FilesFixture
{
    // The game must be started before its Lua state exists. The ImageSheet metatable is installed
    // before newImageSheet is registered, so every sheet that newImageSheet pushes carries that
    // type.
    FilesFixture()
    {
        h.Write("main.lua", "");
        h.Start();
        lua_State* L = h.Runtime().L();
        Kel::ImageSheet::InitializeMetatable(L);
        lua_register(L, "newImageSheet", Kel::ImageSheet::CreateAndPush);
        lua_register(L, "newEmitter", NewEmitter);
    }

    HeadlessGame h;
};

TEST(LoadFromFiles, ImageSheetsReadTheImageSizeOrGiveNothingForAMissingImage)
{
    FilesFixture f;
    if (!MakeImage(f.h, "-size 64x32 xc:red", "sheet.png"))
    {
        GTEST_SKIP() << "ImageMagick's convert is needed";
    }
    // Eight 16 x 16 frames over the 64 x 32 image fill rows of 64 / 16 = 4 frames each.
    f.h.Run("sheet = newImageSheet('sheet.png', { numFrames = 8, width = 16, height = 16 })");
    EXPECT_EQ("userdata", f.h.Eval("type(sheet)"));
    lua_State* L = f.h.Runtime().L();
    lua_getglobal(L, "sheet");
    const Kel::ImageSheet::Ref* sheet = Kel::ImageSheet::TestUserdata(L, -1);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(8, (*sheet)->GetNumFrames());
    EXPECT_EQ(64, (*sheet)->GetTextureWidth());
    // Frame index 7 is the last one, in the second row, so its y is 1 * 16 = 16.
    EXPECT_EQ(16, (*sheet)->GetFrame(7)->GetY());
    lua_pop(L, 1);

    // A file that doesn't exist gives nil rather than a Lua error.
    f.h.Run("missing = newImageSheet('nothing.png', { numFrames = 1, width = 1, height = 1 })");
    EXPECT_EQ("nil", f.h.Eval("missing"));

    struct Case { const char* call; const char* message; };
    // The last case asks for nine frames, but 64 x 32 holds only 4 * 2 = 8 frames of 16 x 16, so
    // the ninth can't be placed.
    const Case cases[] = {
        { "newImageSheet(7, {})", "string (filename) expected" },
        { "newImageSheet('sheet.png')", "table (options) expected" },
        { "newImageSheet('sheet.png', { numFrames = 9, width = 16, height = 16 })",
          "Failed after frame 9 out of 9." },
    };
    for (const Case& c : cases)
    {
        // Each call is wrapped in a function, so errors raised while its arguments are checked are
        // caught by pcall and land in message.
        f.h.Run(std::string("ok, message = pcall(function() return ") + c.call + " end)");
        EXPECT_EQ("false", f.h.Eval("ok")) << c.call;
        // Matching a substring ignores any position prefix that Lua adds to the message.
        EXPECT_NE(std::string::npos, f.h.Eval("message").find(c.message)) << c.call << ": " << f.h.Eval("message");
    }
}

TEST(LoadFromFiles, EmittersNeedANamedTextureThatExists)
{
    FilesFixture f;
    if (!MakeImage(f.h, "-size 8x8 xc:white", "dot.png"))
    {
        GTEST_SKIP() << "ImageMagick's convert is needed";
    }
    // maxParticles 0 is given on purpose, to see it raised to 1.
    f.h.Run("max, drawsEveryFrame = newEmitter({ textureFileName = 'dot.png', maxParticles = 0, particleLifespan = 1 })");
    EXPECT_EQ("1", f.h.Eval("max")) << "maxParticles 0 is corrected";
    EXPECT_EQ("true", f.h.Eval("drawsEveryFrame")) << "a live emitter keeps the frames coming";

    struct Case { const char* table; const char* message; };
    const Case cases[] = {
        { "{ maxParticles = 5 }", "ERROR: emitter initialization: textureFileName hasn't been specified" },
        { "{ textureFileName = 'gone.png' }", "ERROR: emitter initialization: can't find texture name: gone.png" },
    };
    for (const Case& c : cases)
    {
        // pcall passes the options table straight to newEmitter as its first argument.
        f.h.Run(std::string("ok, message = pcall(newEmitter, ") + c.table + ")");
        EXPECT_EQ("false", f.h.Eval("ok")) << c.table;
        EXPECT_NE(std::string::npos, f.h.Eval("message").find(c.message)) << f.h.Eval("message");
    }
}

} // namespace
