// Calls of the display and graphics libraries and of the objects' methods
// given a missing value, a value of another type or an index that names
// nothing, where the call has an answer of its own for it: each gives that
// answer (nil, a default, a warning and a first frame, nothing changed)
// rather than an argument error, as a game running it sees it. Once, each of
// these raised.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/TouchEvent.h"
#include "Display/Text/EmbossedTextObject.h"
#include "Display/Textures/TextureFactory.h"
#include "Renderer/RGBA.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

struct Answer
{
    const char* chunk;   // run as its own chunk; locals are its own
    const char* results; // its results, as HeadlessGame::Results joins them
    const char* logged;  // a line it logs, "WARNING: |text" or "ERROR: |text"; "" for a silent answer
};

const Answer kAnswers[] = {
    // group:remove of nothing, of a name, of a function, of an object removed
    // and collected: nil, and the group keeps its children.
    {"local g = display.newGroup() display.newRect(g, 0, 0, 2, 2)\n"
     "return g:remove(nil), g:remove(), g:remove('a'), g:remove(print), g.numChildren",
     "nil nil nil nil 1", ""},
    {"local g = display.newGroup() local a = display.newRect(g, 0, 0, 2, 2) local b = display.newRect(g, 0, 0, 2, 2)\n"
     "a:removeSelf() collectgarbage('collect')\n"
     "return g:remove(a), g.numChildren, g[1] == b",
     "nil 1 true", ""},
    // display.remove of anything without a removeSelf does nothing.
    {"local r = display.newRect(0, 0, 2, 2)\n"
     "display.remove(5) display.remove(true) display.remove('x') display.remove(display.HiddenStatusBar)\n"
     "display.remove(nil) display.remove(false) display.remove({})\n"
     "local kept = r.parent == display.getCurrentStage() display.remove(r)\n"
     "return kept, r.parent",
     "true nil", ""},

    // snapshot:invalidate with a value that is no mode renders the main
    // group (the pixels are checked below).
    {"snap:invalidate(true) snap:invalidate(5) snap:invalidate({})", "", ""},

    // contentToLocal reads plain numbers: what is no number is 0.
    {"local r = display.newRect(100, 100, 10, 10) return r:contentToLocal('a', 'b')", "-100 -100", ""},
    {"local r = display.newRect(100, 100, 10, 10) return r:contentToLocal(nil, '105')", "-100 5", ""},
    // setMask with what is no mask's file path: no mask.
    {"local r = display.newRect(0, 0, 10, 10) r:setMask(graphics.newMask('mask.png')) r.maskX = 5\n"
     "local before = r.maskX r:setMask(false) local a = r.maskX\n"
     "r:setMask(graphics.newMask('mask.png')) r.maskX = 5 r:setMask('mask.png')\n"
     "return before, a, r.maskX, r.isHitTestMasked",
     "5 0 0 false", ""},

    // A vertex colour index that names no vertex changes nothing: no
    // colour, and no white paint where there was none.
    {"local r = display.newRect(0, 0, 10, 10) r.fill = nil\n"
     "r:setFillVertexColor(99, 1, 0, 0) r:setFillVertexColor(0, 1) r:setFillVertexColor(-1 / 0, 1)\n"
     "r:setStrokeVertexColor(r.strokeVertexCount + 1, 1)\n"
     "local l = display.newLine(0, 0, 10, 10) l.stroke = nil l:setStrokeVertexColor(0, 1)\n"
     "return r.fill, r.stroke, l.stroke",
     "nil nil nil", ""},

    // A sprite frame that is no number reads as 0: the first frame, with
    // the warning.
    {"sprite:setFrame(3) local a = sprite.frame sprite:setFrame(nil) return a, sprite.frame",
     "3 1", "WARNING: |sprite:setFrame() given invalid index (0). Using index of 1 instead"},
    {"sprite:setFrame(3) sprite:setFrame('x') return sprite.frame",
     "1", "WARNING: |sprite:setFrame() given invalid index (0). Using index of 1 instead"},
    {"sprite:useFrameForAnchors('x')", "",
     "WARNING: |sprite:useFrameForAnchors() given invalid index (0). Using index of 1 instead"},
    // setEmbossColor of what is no table: both colours white (checked below).
    {"embossed:setEmbossColor(5)", "", ""},

    // colorSample at no point samples 0, 0, as colorSample(0, 0) does (a red
    // rect covers the top left).
    {"local r = display.newRect(4, 4, 8, 8) r:setFillColor(1, 0, 0) local got, zero\n"
     "display.colorSample(nil, nil, function(e) got = e end) display.colorSample(0, 0, function(e) zero = e end)\n"
     "display.colorSample('a', 6, function(e) r:removeSelf() end)\n"
     "return got.x, got.y, got.r == zero.r and got.g == zero.g and got.a == zero.a, r.parent",
     "0 0 true nil", ""},
    // The named defaults given nil, false or another value: their first
    // value.
    {"display.setDefault('magTextureFilter', 'nearest') display.setDefault('magTextureFilter', nil)\n"
     "display.setDefault('minTextureFilter', 'nearest') display.setDefault('minTextureFilter', false)\n"
     "display.setDefault('textureWrapX', 'repeat') display.setDefault('textureWrapX', nil)\n"
     "display.setDefault('textureWrapY', 'mirroredRepeat') display.setDefault('textureWrapY', {})\n"
     "return display.getDefault('magTextureFilter'), display.getDefault('minTextureFilter'),\n"
     "    display.getDefault('textureWrapX'), display.getDefault('textureWrapY')",
     "linear linear clampToEdge clampToEdge", ""},
    // (cameraSource and emitterMapping are checked below.)
    {"display.setDefault('cameraSource', 'front') display.setDefault('cameraSource', nil)\n"
     "display.setDefault('emitterMapping', 'rescale') display.setDefault('emitterMapping', false)",
     "", ""},

    // Font metrics of a size that is no size (or no number): the standard
    // size's.
    {"local function same(a, b) for k, v in pairs(a) do if b[k] ~= v then return false end end return next(a) ~= nil end\n"
     "local standard = graphics.getFontMetrics(native.systemFont)\n"
     "local large = graphics.getFontMetrics(native.systemFont, 90)\n"
     "return same(standard, graphics.getFontMetrics(native.systemFont, -5)),\n"
     "    same(standard, graphics.getFontMetrics(native.systemFont, 'x')),\n"
     "    same(standard, graphics.getFontMetrics(native.systemFont, 0 / 0)), same(standard, large)",
     "true true true false", ""},
    // The outline of a sheet without a frame, or with one that is no
    // number, is frame 1's (frame 2 is half transparent).
    {"local function text(t) return table.concat(t, ',') end\n"
     "local first, second = text(graphics.newOutline(2, sheet, 1)), text(graphics.newOutline(2, sheet, 2))\n"
     "return text(graphics.newOutline(2, sheet)) == first, text(graphics.newOutline(2, sheet, 'x')) == first,\n"
     "    first ~= second",
     "true true true", ""},
    // Effects of a category that is no name: the default category's.
    {"local default = table.concat(graphics.listEffects(), ',')\n"
     "return table.concat(graphics.listEffects({}), ',') == default, table.concat(graphics.listEffects(5), ',') == default,\n"
     "    #graphics.listEffects('filter') > 0",
     "true true true", ""},

    // Bounds past what an integer holds read as they are.
    {"local r = display.newRect(0, 0, 10, 10) r.xScale = 1e38 local w, h = r.contentWidth, r.contentHeight\n"
     "r:removeSelf() return w, h",
     "inf 10", ""},
    {"local r = display.newRect(0, 0, 10.7, 10) return r.contentWidth", "10", ""},

    // A capture or save of an object removed and collected: nothing.
    {"local r = display.newRect(0, 0, 4, 4) r:removeSelf() collectgarbage('collect')\n"
     "return select('#', display.capture(r)), select('#', display.save(r, 'removed.png'))",
     "0 0", ""},
    // An emitter's absolutePosition given a group removed and collected: no
    // group, so the value's truth.
    {"local em = display.newEmitter({ textureFileName = 'sheet.png', maxParticles = 4, particleLifespan = 1 })\n"
     "local g = display.newGroup() g:removeSelf() collectgarbage('collect')\n"
     "em.absolutePosition = g local v = em.absolutePosition em:removeSelf() return v",
     "true", ""},
    // An image or sprite whose first argument is an object removed and
    // collected: that is no parent, and no file name or sheet: nil, with
    // the error line.
    {"local g = display.newGroup() g:removeSelf() collectgarbage('collect')\n"
     "return display.newImage(g, 'sheet.png')",
     "", "ERROR: |display.newImage() bad argument #1: filename or image sheet expected, but got table"},
    {"local g = display.newGroup() g:removeSelf() collectgarbage('collect')\n"
     "return display.newSprite(g, sheet, { start = 1, count = 2 })",
     "", "ERROR: |display.newSprite() requires argument #1 to be an imageSheet"},
    // A snapshot's named properties given what is no name take their first
    // value, and say so.
    {"local s = display.newSnapshot(8, 8) s.textureFilter = 'nearest' s.textureFilter = {}\n"
     "local filter = s.textureFilter s:removeSelf() return filter",
     "linear", "WARNING: |property 'textureFilter' is no name (string expected, got table): linear"},
    {"local s = display.newSnapshot(8, 8) s.canvasMode = 'discard' s.canvasMode = true\n"
     "s.textureWrapX = 'repeat' s.textureWrapX = nil\n"
     "local mode, wrap = s.canvasMode, s.textureWrapX s:removeSelf() return mode, wrap",
     "append clampToEdge", "WARNING: |property 'canvasMode' is no name (string expected, got true): append"},
};

// Whether log holds a line with the prefix of logged ("WARNING: " ...)
// followed by its text.
bool Logged(const std::string& log, const std::string& logged)
{
    const size_t bar = logged.find('|');
    const std::string prefix = logged.substr(0, bar);
    const std::string text = logged.substr(bar + 1);
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        const size_t end = log.find('\n', at);
        if (log.substr(at, std::string::npos == end ? std::string::npos : end - at).find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

class OddArguments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        // Two 8 x 8 frames: the first opaque, the second opaque only in its
        // left half. Read as four 4 x 8 frames, the sprite's.
        d.WritePNG("sheet.png", 16, 8, [](int x, int) { return x < 12 ? 0x3264C8FFu : 0x3264C800u; });
        d.WritePNG("mask.png", 8, 8, 0xFFFFFFFFu);
        ASSERT_TRUE(d.Run("sheet = graphics.newImageSheet('sheet.png', { width = 8, height = 8, numFrames = 2 })\n"
                          "quarters = graphics.newImageSheet('sheet.png', { width = 4, height = 8, numFrames = 4 })\n"
                          "sprite = display.newSprite(quarters, { start = 1, count = 4 })\n"
                          "sprite.x, sprite.y = 60, 4\n"
                          "embossed = display.newEmbossedText('x', 12, 52)\n"
                          "embossed:setEmbossColor({ highlight = { r = 0 }, shadow = { g = 0 } })\n"
                          "snap = display.newSnapshot(16, 16)\n"
                          "snap.x, snap.y = 48, 48\n"
                          "inner = display.newRect(snap.group, 0, 0, 16, 16)\n"
                          "inner:setFillColor(1, 0, 0)"));
    }

    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

TEST_F(OddArguments, EachCallGivesItsOwnAnswerRatherThanAnError)
{
    for (const Answer& a : kAnswers)
    {
        SCOPED_TRACE(a.chunk);
        std::string log;
        EXPECT_EQ(a.results, d.Results(a.chunk, &log));
        if (*a.logged)
        {
            EXPECT_TRUE(Logged(log, a.logged)) << log;
        }
        else
        {
            EXPECT_EQ(std::string::npos, log.find("WARNING: ")) << log;
            EXPECT_EQ(std::string::npos, log.find("ERROR: ")) << log;
        }
    }

    // What the game sees of the answers beyond Lua values.
    Kel::Display& display = d.Display();
    EXPECT_EQ(Kel::kCameraBack, display.GetTextureFactory().GetVideoSource())
        << "cameraSource nil: the back camera";
    EXPECT_EQ(0, display.GetDefaults().emitterMapping) << "emitterMapping false: the default mapping";
    Kel::EmbossedTextObject* embossed = d.As<Kel::EmbossedTextObject>("embossed");
    const Kel::RGBA white = { 255, 255, 255, 255 };
    EXPECT_EQ(white.Pack(), embossed->GetHighlightColor());
    EXPECT_EQ(white.Pack(), embossed->GetShadowColor());
}

TEST_F(OddArguments, SnapshotInvalidatedWithNoModeRendersItsMainGroup)
{
    EXPECT_EQ(Kel::Test::kRed, d.Drawn(48, 48));
    // A new colour shows only once the snapshot renders its group again.
    ASSERT_TRUE(d.Run("inner:setFillColor(0, 1, 0)"));
    EXPECT_EQ(Kel::Test::kRed, d.Drawn(48, 48));
    ASSERT_EQ("", d.Try("snap:invalidate(true)"));
    EXPECT_EQ(Kel::Test::kGreen, d.Drawn(48, 48));
    ASSERT_TRUE(d.Run("inner:setFillColor(0, 0, 1)"));
    ASSERT_EQ("", d.Try("snap:invalidate({})"));
    EXPECT_EQ(Kel::Test::kBlue, d.Drawn(48, 48));
}

TEST_F(OddArguments, FocusGivenNoObjectIsCleared)
{
    ASSERT_TRUE(d.Run("a = display.newRect(8, 8, 8, 8) b = display.newRect(24, 8, 8, 8)\n"
                      "a:addEventListener('touch', function() record('a') return true end)\n"
                      "b:addEventListener('touch', function() record('b') return true end)\n"
                      "stage = display.getCurrentStage()"));
    auto touch = [this](Kel::Real x, Kel::Real y) {
        d.Recorded().clear();
        Kel::TouchEvent event(Kel::TouchEvent::kBegan, x, y, x, y, -1);
        d.Runtime().DispatchEvent(event);
        return Kel::Test::Join(d.Recorded());
    };
    // The focus takes every touch, wherever it is.
    ASSERT_EQ("", d.Try("stage:setFocus(a)"));
    EXPECT_EQ("a", touch(24, 8));
    const char* const kClears[] = { "stage:setFocus(false)", "stage:setFocus(5)", "stage:setFocus('a')",
                                    "stage:setFocus(nil)" };
    for (const char* clear : kClears)
    {
        SCOPED_TRACE(clear);
        ASSERT_EQ("", d.Try("stage:setFocus(a)"));
        ASSERT_EQ("", d.Try(clear));
        EXPECT_EQ("b", touch(24, 8)) << "no focus: the object under the touch";
    }
    // An object removed and collected is no object to focus.
    ASSERT_EQ("", d.Try("gone = display.newRect(40, 40, 4, 4) gone:removeSelf() collectgarbage('collect')"));
    ASSERT_EQ("", d.Try("stage:setFocus(a)"));
    ASSERT_EQ("", d.Try("stage:setFocus(gone)"));
    EXPECT_EQ("b", touch(24, 8));
}

} // namespace
