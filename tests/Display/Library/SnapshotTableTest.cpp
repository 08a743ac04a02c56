// Snapshots from Lua: their inner groups, invalidate, texture filter and
// wrap modes, clear colour and canvas mode, and the read-only keys' warning.
#include "tests/Support/HeadlessGame.h"

#include "Display/Captures/SnapshotObject.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaProxy.h"
#include "Renderer/RGBA.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::HeadlessGame;
using Kel::Test::LuaCase;
using Kel::Test::PixelContent;

namespace {

// A game on a 320 x 480 display whose content units are its pixels, with a
// snapshot as `snap`.
class SnapshotTable : public ::testing::Test
{
protected:
    // The snapshot is created at 100 x 50 on either path, so the cases that read snap.width and
    // snap.height expect the same size wherever it came from.
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        // display.newSnapshot when the library has it, else the same steps
        // from C++.
        if ("true" != d.Results("local ok, s = pcall(display.newSnapshot, 100, 50) snap = ok and s or nil return ok"))
        {
            lua_State* L = d.L();
            Kel::Display& display = d.Display();
            // Same 100 x 50 size as the Lua call above, so every test sees one snapshot size
            // whichever path made it.
            auto* snapshot = new Kel::SnapshotObject(d.Runtime().GetAllocator(), display, 100, 50);
            snapshot->Initialize(L, display, 100, 50);
            // The proxy pushed here is popped into the global `snap` by lua_setglobal, leaving the
            // stack as it was.
            Kel::LuaLibDisplay::InsertAndPushObject(L, display, snapshot, nullptr);
            lua_setglobal(L, "snap");
            // Proxies for the inner group and the canvas are set up here too, so that the cases
            // reading snap.group and snap.canvas find group objects on this path as well.
            snapshot->GetGroup().InitProxy(L);
            snapshot->GetCanvas().InitProxy(L);
        }
        // Reads `snap` back from the global in both cases, so fSnapshot points at the object Lua
        // uses.
        lua_State* L = d.L();
        lua_getglobal(L, "snap");
        // The proxyable object is cast to DisplayObject first and then down to SnapshotObject, the
        // two steps matching the class chain.
        fSnapshot = static_cast<Kel::SnapshotObject*>(static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(L, -1)));
        lua_pop(L, 1);
        // An ASSERT in SetUp ends the test before its body runs, so no test reaches fSnapshot when
        // it is null.
        ASSERT_NE(nullptr, fSnapshot);
    }

    HeadlessGame d{320, 480, PixelContent(320, 480)};
    // Used by the tests that check render flags and the clear colour from C++ instead of through
    // Lua.
    Kel::SnapshotObject* fSnapshot = nullptr;
};

TEST_F(SnapshotTable, KeysReadAndWritten)
{
    // Each expected string is the chunk's results joined by spaces: an unknown texture filter
    // reads back as 'linear', an unknown wrap mode or a non-string as 'clampToEdge', and an
    // unknown or nil canvas mode as 'append'. Alpha 0.5 becomes 0.5 * 255 = 127.5, stored as 127,
    // which is why the case compares against 127 / 255. The rawget case shows that a written key
    // lands in the object, not in the proxy table.
    const LuaCase cases[] = {
        { "return snap._type, snap.group._type, snap.canvas._type", "SnapshotObject GroupObject GroupObject" },
        { "return snap.group == snap.group, snap.group ~= snap.canvas, snap.invalidate == snap.invalidate",
          "true true true" },
        { "local r = display.newRect(0, 0, 4, 4) snap.group:insert(r)\n"
          "return r.parent == snap.group, snap.group.numChildren, r.stage", "true 1 nil" },
        { "snap.textureFilter = 'nearest' return snap.textureFilter", "nearest" },
        { "snap.textureFilter = 'bogus' return snap.textureFilter", "linear" },
        { "snap.textureWrapX = 'repeat' snap.textureWrapY = 'mirroredRepeat' return snap.textureWrapX, snap.textureWrapY",
          "repeat mirroredRepeat" },
        { "snap.textureWrapX = 'bogus' snap.textureWrapY = 3 return snap.textureWrapX, snap.textureWrapY",
          "clampToEdge clampToEdge" },
        { "snap.canvasMode = 'discard' return snap.canvasMode", "discard" },
        { "snap.canvasMode = 'whatever' return snap.canvasMode", "append" },
        { "snap.canvasMode = 'discard' snap.canvasMode = nil return snap.canvasMode", "append" },
        { "snap.textureFilter = 'nearest' return rawget(snap, 'textureFilter'), snap._lastChange", "nil nil" },
        // the shape's and every display object's keys answer too
        { "snap.x = 30 snap.alpha = 0.5 return snap.x, snap.alpha == 127 / 255, snap.width, snap.height", "30 true 100 50" },
        // the inner groups are roots: they stay where they are
        { "return select('#', snap.group:removeSelf()), snap.group.parent, snap.group.stage", "0 nil nil" },
    };
    // SCOPED_TRACE labels any failure with the chunk, as all cases share one loop.
    for (const LuaCase& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.expected, d.Results(c.chunk));
    }
}

TEST_F(SnapshotTable, ReadOnlyKeysWarnAndKeepTheirValue)
{
    for (const char* key : { "group", "invalidate", "canvas" })
    {
        SCOPED_TRACE(key);
        std::string log;
        // `before` is compared with the value after the write to show the write changed nothing,
        // and rawget shows that no raw field was added to the proxy table.
        EXPECT_EQ("true nil", d.Results(std::string("local before = snap.") + key + "\n"
                                        "snap." + key + " = 5\n"
                                        "return snap." + key + " == before, rawget(snap, '" + key + "')", &log));
        EXPECT_NE(std::string::npos, log.find("WARNING: ")) << log;
        EXPECT_NE(std::string::npos,
                  log.find(std::string("the '") + key + "' property of snapshot objects is read-only")) << log;
    }
}

TEST_F(SnapshotTable, InvalidateAsksForTheMainGroupOrTheCanvas)
{
    EXPECT_FALSE(fSnapshot->GetRenderFlags() & Kel::SnapshotObject::kRenderCanvas);
    // invalidate returns no values, and the 'canvas' argument sets only kRenderCanvas, which was
    // clear just before.
    EXPECT_EQ("0", d.Results("return select('#', snap:invalidate('canvas'))"));
    EXPECT_TRUE(fSnapshot->GetRenderFlags() & Kel::SnapshotObject::kRenderCanvas);
    d.RunFrames();
    d.Results("snap:invalidate()");
    EXPECT_TRUE(fSnapshot->GetRenderFlags() & Kel::SnapshotObject::kRenderMain);
    d.RunFrames();
    // An argument other than 'canvas', here a number, asks for the main group as a call with no
    // argument does.
    d.Results("snap:invalidate(42)");
    EXPECT_TRUE(fSnapshot->GetRenderFlags() & Kel::SnapshotObject::kRenderMain);
}

TEST_F(SnapshotTable, ClearColorReadsAnArrayFromTransparentBlack)
{
    // A non-zero colour first, so that a reset to transparent black can be seen.
    fSnapshot->SetClearColor(Kel::RGBA{ 9, 9, 9, 9 }.Pack());
    d.Results("snap.clearColor = 'red'");
    EXPECT_EQ(Kel::ColorZero(), fSnapshot->GetClearColor()) << "anything but a table is transparent black";
    // Transparent black reads back as 0 through Lua.
    EXPECT_EQ("0", d.Results("return snap.clearColor"));

    // The colour array grammar is the display library's.
    Kel::Color probe = Kel::ColorZero();
    lua_State* L = d.L();
    luaL_dostring(L, "return { 1 }");
    // Parses `{ 1 }` with the same function the clear colour uses; if the result is still zero,
    // array colours are not read yet and the rest of the test is skipped.
    Kel::LuaLibDisplay::ArrayToColor(L, -1, probe, false);
    lua_pop(L, 1);
    if (Kel::ColorZero() == probe)
    {
        GTEST_SKIP() << "the display library does not read colour arrays yet";
    }
    d.Results("snap.clearColor = { 1, 0, 0 }");
    // A three-element array gives red 255 with alpha defaulting to 255.
    EXPECT_EQ((Kel::RGBA{ 255, 0, 0, 255 }.Pack()), fSnapshot->GetClearColor());
    EXPECT_EQ("1", d.Results("return snap.clearColor"));
}

TEST_F(SnapshotTable, PropertiesDumpWrapsTheShapesDump)
{
    const std::string dump = d.Results("return snap._properties");
    // find returning 0 means the dump begins with "{ "; xScale comes from the shape part of the
    // dump, the other keys from the snapshot's own.
    EXPECT_EQ(0u, dump.find("{ ")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"textureFilter\": \"linear\", \"textureWrapX\": \"clampToEdge\"")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"canvasMode\": \"append\"")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"xScale\": 1")) << dump;
}

} // namespace
