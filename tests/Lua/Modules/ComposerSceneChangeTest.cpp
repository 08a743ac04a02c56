// Scene changes of the scene manager run by the engine on the stepped
// clock: which scene hears which event in which frame, worked out from the
// frame times the game saw and the lengths of the movements; reloads,
// loading and removing scenes; calls that fail and must change nothing.
#include "ComposerGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

// Alpha is kept in a byte.
const double kAlphaStep = 1.0 / 255;

std::string At(long frame)
{
    return "@" + std::to_string(frame);
}

// A game whose scene "a" is current and settled, with scenes b to e on disk.
void StartOnSceneA(HeadlessGame& game)
{
    WriteScenes(game, { "a", "b", "c", "d", "e" });
    game.Write("main.lua", std::string(kComposerPrelude) + "composer.gotoScene('a')\n");
    ASSERT_TRUE(game.Start());
    game.RunFrames(3);
    EXPECT_EQ("a create@0, a show will@0, a show did@1", game.Eval("takeEvents()"));
}

TEST(ComposerSceneChange, EventsComeInTheFramesTheirMovementsEnd)
{
    enum Kind { kNameOnly, kFade, kCrossFade };
    const struct { const char* call; Kind kind; } cases[] = {
        { "composer.gotoScene('b')", kNameOnly },
        { "composer.gotoScene('b', { effect = 'fade', time = 400 })", kFade },
        { "composer.gotoScene('b', 'crossFade', 400)", kCrossFade },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        HeadlessGame game;
        StartOnSceneA(game);
        game.Run(std::string("F = FRAME  T0 = system.getTimer()  ") + c.call);
        const long F = (long)game.Number("F");
        const double T0 = game.Number("T0");
        EXPECT_EQ("a hide will" + At(F) + ", b create" + At(F) + (c.kind == kFade ? "" : ", b show will" + At(F)),
                  game.Eval("takeEvents()"));
        EXPECT_EQ("true", game.Eval("composer._touchOverlay.isHitTestable")) << "input is blocked at once";

        // Mid-way: run to frame F + 6 and look at both views.
        game.RunFrames(6);
        std::vector<double> times = LuaNumbers(game, "TIMES");
        const double now = times.back();
        // The leaving movement waits 1 ms, so it starts one frame later.
        const long L = FirstFrameAfter(times, F, [&](double t) { return t >= T0 + 1; });
        ASSERT_EQ(F + 1, L);
        const double S = times[L - 1];
        if (kFade == c.kind)
        {
            EXPECT_NEAR(1 - (now - S) / 400, game.Number("composer.getScene('a').view.alpha"), kAlphaStep);
            EXPECT_EQ("false", game.Eval("composer.getScene('b').view.isVisible")) << "b waits for a to fade";
        }
        else if (kCrossFade == c.kind)
        {
            EXPECT_NEAR(1 - (now - S) / 400, game.Number("composer.getScene('a').view.alpha"), kAlphaStep);
            EXPECT_NEAR((now - T0) / 400, game.Number("composer.getScene('b').view.alpha"), kAlphaStep);
            EXPECT_EQ("true", game.Eval("composer.getScene('b').view.isVisible")) << "both move at once";
        }

        game.RunFrames(40);
        times = LuaNumbers(game, "TIMES");
        std::string expected;
        if (kNameOnly == c.kind)
        {
            // A cross-fade of no length: done in the next frame.
            expected = "a hide did" + At(F + 1) + ", b show did" + At(F + 1);
            EXPECT_EQ(F + 1, 0 + L);
        }
        else if (kFade == c.kind)
        {
            const long E = FirstFrameAfter(times, L - 1, [&](double t) { return t - S >= 400; });
            const double ES = times[E - 1];
            const long G = FirstFrameAfter(times, E - 1, [&](double t) { return t - ES >= 400; });
            ASSERT_GT(E, L + 10);
            ASSERT_GT(G, E + 10);
            expected = "b show will" + At(E) + ", a hide did" + At(G) + ", b show did" + At(G);
        }
        else
        {
            const long G = FirstFrameAfter(times, F, [&](double t) { return t - T0 >= 400; });
            ASSERT_GT(G, F + 10);
            expected = "a hide did" + At(G) + ", b show did" + At(G);
        }
        EXPECT_EQ(expected, game.Eval("takeEvents()"));
        EXPECT_EQ("false", game.Eval("composer._touchOverlay.isHitTestable")) << "input is free again";
        EXPECT_EQ("false", game.Eval("composer.getScene('a').view.isVisible"));
        EXPECT_EQ("1 true", game.Eval("composer.getScene('b').view.alpha .. ' ' .. tostring(composer.getScene('b').view.isVisible)"));
        EXPECT_EQ("b a a,b", game.Eval("composer.getSceneName('current') .. ' ' .. composer.getSceneName('previous') .. ' ' .. "
                                       "table.concat(composer.loadedSceneModules, ',')"));
    }
}

TEST(ComposerSceneChange, GoingToTheCurrentSceneReloadsItOneStepPerFrame)
{
    HeadlessGame game;
    StartOnSceneA(game);
    game.Run("composer.gotoScene('b')");
    game.RunFrames(2);
    game.Run("takeEvents()  OLD = composer.getScene('b').view  F = FRAME  composer.gotoScene('b', { params = { n = 1 } })");
    long F = (long)game.Number("F");
    game.RunFrames(6);
    EXPECT_EQ("b hide will" + At(F) + ", b hide did" + At(F + 1) + ", b show will" + At(F + 3) + ", b show did" + At(F + 4),
              game.Eval("takeEvents()"));
    EXPECT_EQ("1 true", game.Eval("HEARD.b.show.params.n .. ' ' .. tostring(OLD == composer.getScene('b').view)"));
    EXPECT_EQ("a a,b", game.Eval("composer.getSceneName('previous') .. ' ' .. table.concat(composer.loadedSceneModules, ',')"))
        << "a reload leaves the history alone";

    // With recreate the view goes first, and the step that makes views makes
    // a new one.
    game.Run("F = FRAME  composer.gotoScene('b', { recreate = true })");
    F = (long)game.Number("F");
    game.RunFrames(6);
    EXPECT_EQ("b destroy" + At(F) + ", b hide will" + At(F) + ", b hide did" + At(F + 1) + ", b create" + At(F + 2)
                  + ", b show will" + At(F + 3) + ", b show did" + At(F + 4),
              game.Eval("takeEvents()"));
    game.ExpectAll("V = composer.getScene('b').view", {
        "V ~= OLD and OLD.parent == nil",
        "V.parent == composer.stage and V.isVisible",
        "composer._currentScene == V",
        "RUNS.b == 1",
    });
}

TEST(ComposerSceneChange, LoadRemoveAndRemoveHidden)
{
    HeadlessGame game;
    StartOnSceneA(game);
    game.Run(R"lua(
        local c = composer.loadScene('c')
        expectEq(c, composer.getScene('c'), 'loadScene answers the scene')
        expectEq(composer.stage[1], c.view, 'a loaded view goes to the bottom')
        expectEq(c.view.isVisible, false, 'hidden')
        expectEq(composer.getScene('a').view.isVisible, true, 'the current scene stays shown')

        local d = composer.loadScene('d', true)
        expectEq(d.view, nil, 'no view with the flag')
        composer.loadScene('e', { level = 3 })
        expectEq(HEARD.e.create.params.level, 3, 'params as the second argument')
        expectEq(table.concat(composer.loadedSceneModules, ','), 'a,c,e', 'loaded views join the history')
        composer.gotoScene('c')
    )lua");
    game.RunFrames(2);
    EXPECT_EQ("c create, e create, a hide will, c show will, a hide did, c show did", game.Eval("takeNames()"))
        << "a loaded view is not made again";

    game.Run(R"lua(
        composer.removeScene('e', true)
        expectEq(composer.getScene('e').view, nil, 'recycled: the view goes')
        expectEq(package.loaded.e ~= nil, true, 'the module stays')
        composer.removeScene('a')
        expectEq(composer.loadedScenes.a, nil, 'unloaded')
        expectEq(package.loaded.a, nil, 'the module goes')
        expectEq(table.concat(composer.loadedSceneModules, ','), 'e,c', 'and its history entry')
    )lua");
    EXPECT_EQ("e destroy, a destroy", game.Eval("takeNames()"));

    // Back to a: its module runs again.
    game.Run("composer.gotoScene('a')");
    game.RunFrames(2);
    EXPECT_EQ("2", game.Eval("RUNS.a"));
    game.Run("takeEvents()  composer.loadScene('b')  composer.loadScene('d')");
    EXPECT_EQ("e,c,a,b,d", game.Eval("table.concat(composer.loadedSceneModules, ',')"));

    // Recycling keeps the objects; otherwise they are unloaded. Only a, the
    // current scene, is left alone.
    game.Run("takeEvents()  composer.removeHidden(true)");
    EXPECT_EQ("d destroy, b destroy, c destroy", game.Eval("takeNames()"));
    game.ExpectAll("", {
        "composer.loadedScenes.b and composer.loadedScenes.c and composer.loadedScenes.e",
        "composer.getScene('a').view.isVisible",
        "table.concat(composer.loadedSceneModules, ',') == 'e,c,a,b,d'",
    });
    game.Run("composer.removeHidden()");
    EXPECT_EQ("", game.Eval("takeEvents()")) << "views already gone are not destroyed again";
    game.ExpectAll("", {
        "table.concat(composer.loadedSceneModules, ',') == 'a'",
        "composer.loadedScenes.b == nil and composer.loadedScenes.e == nil and package.loaded.c == nil",
    });

    // Recycling on every change: the scene left is unloaded when the change
    // completes.
    game.Run("composer.recycleOnSceneChange = true  composer.gotoScene('c')");
    game.RunFrames(2);
    EXPECT_EQ("a hide will, c create, c show will, a hide did, c show did, a destroy", game.Eval("takeNames()"));
    EXPECT_EQ("c nil", game.Eval("table.concat(composer.loadedSceneModules, ',') .. ' ' .. tostring(composer.loadedScenes.a)"));
}

// The current scene's view destroyed by the game: the next change has
// nothing to move out, the entering scene is the one told it shows, and the
// scene destroyed hears nothing more.
TEST(ComposerSceneChange, AfterTheCurrentViewIsRemovedTheNextSceneStillBecomesCurrent)
{
    HeadlessGame game;
    StartOnSceneA(game);
    game.Run("OLD = composer.getScene('a').view  composer.removeScene('a', true)  composer.gotoScene('b', 'fade', 100)");
    game.RunFrames(6);
    EXPECT_EQ("a destroy, b create, b show will, b show did", game.Eval("takeNames()"));
    game.ExpectAll("", {
        "OLD.parent == nil",
        "composer.getSceneName('current') == 'b' and composer.getSceneName('previous') == 'a'",
        "table.concat(composer.loadedSceneModules, ',') == 'a,b'",
        "composer.getScene('b').view.isVisible and not composer._touchOverlay.isHitTestable",
    });
}

// Each bad call raises at the game's line and leaves scene a current, shown
// and answering input; a good call afterwards changes scenes.
TEST(ComposerSceneChange, ABadCallRaisesAndChangesNothing)
{
    // A scene module is run, and its create dispatched, after the leaving
    // scene heard hide "will": when either fails, that scene is shown again
    // (show "will" and "did"). A bad argument changes nothing at all.
    const char* const kShownAgain = "a hide will, a show will, a show did";
    const struct { const char* module; const char* call; const char* error; const char* heard; } cases[] = {
        { nullptr, "composer.gotoScene('b', { effect = 'slideSideways' })",
          "test.lua:1: composer.gotoScene(): unknown effect 'slideSideways'", "" },
        { nullptr, "composer.gotoScene('b', 'zoom', 300)", "test.lua:1: composer.gotoScene(): unknown effect 'zoom'", "" },
        { nullptr, "composer.gotoScene('nowhere')", "test.lua:1: module 'nowhere' not found", kShownAgain },
        { "local s = require('composer').newScene()", "composer.gotoScene('bad')",
          "test.lua:1: Attempting to load scene from invalid scene module (bad.lua). Did you forget to return the scene object",
          kShownAgain },
        { "local x = nil  return x.y", "composer.gotoScene('bad')", "bad.lua:1: attempt to index local 'x'", kShownAgain },
        { "return 42", "composer.showOverlay('bad')", "test.lua:1: Attempting to load scene from invalid scene module (bad.lua)", "" },
        { "local s = require('composer').newScene()\n"
          "s:addEventListener('create', function() error('no level data') end)\nreturn s",
          "composer.gotoScene('bad', 'slideLeft', 300)", "bad.lua:2: no level data", kShownAgain },
        { "local s = require('composer').newScene()\n"
          "s:addEventListener('create', function() error('no level data') end)\nreturn s",
          "composer.showOverlay('bad', { effect = 'fade' })", "bad.lua:2: no level data", "" },
        { nullptr, "composer.gotoScene(42)", "test.lua:1: composer.gotoScene(): bad argument #1 (scene name expected, got number)", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        HeadlessGame game;
        if (c.module)
        {
            game.Write("bad.lua", c.module);
        }
        StartOnSceneA(game);
        game.Run("composer._createTouchOverlay()  composer._touchOverlay.isHitTestable = false");
        const std::string error = game.Try(c.call);
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        game.RunFrames(20);
        EXPECT_EQ(c.heard, game.Eval("takeNames()"));
        game.ExpectAll("", {
            "composer.getSceneName('current') == 'a'",
            "composer.getSceneName('overlay') == nil",
            "composer._currentScene == composer.getScene('a').view",
            "composer.getScene('a').view.isVisible and composer.getScene('a').view.alpha == 1",
            "composer._touchOverlay.isHitTestable == false",
        });
        EXPECT_EQ("true", game.Eval("composer.loadedScenes.bad == nil or composer.loadedScenes.bad.view == nil"))
            << "nothing half made is kept";
        EXPECT_EQ("true", game.Eval("composer.loadedScenes.bad ~= nil or package.loaded.bad == nil"))
            << "a module that failed runs again next time";
        game.Run("composer.gotoScene('b')");
        game.RunFrames(2);
        EXPECT_EQ("a hide will, b create, b show will, a hide did, b show did", game.Eval("takeNames()"));
    }
}

// While a scene's module runs, composer already names it current, and the
// scene it leaves previous, as the game asked; the first scene has none
// before it. A module that fails leaves the names as they were.
TEST(ComposerSceneChange, TheSceneWhoseModuleRunsIsTheCurrentOne)
{
    HeadlessGame game;
    const char* const kNames =
        "NAMES = NAMES or {}\n"
        "NAMES[#NAMES + 1] = tostring(composer.getSceneName('current')) .. '/' .. "
        "tostring(composer.getSceneName('previous'))\n";
    game.Write("a.lua", std::string(kNames) + "return require('composer').newScene()\n");
    game.Write("b.lua", std::string(kNames) + "return require('composer').newScene()\n");
    game.Write("bad.lua", std::string(kNames) + "error('broken level')\n");
    game.Write("main.lua", std::string(kComposerPrelude) + "composer.gotoScene('a')\n");
    ASSERT_TRUE(game.Start());
    game.RunFrames(2);
    EXPECT_NE("", game.Try("composer.gotoScene('bad')"));
    EXPECT_EQ("a nil", game.Results("return composer.getSceneName('current'), composer.getSceneName('previous')"));
    game.Run("composer.gotoScene('b')");
    game.RunFrames(2);
    EXPECT_EQ("a/nil bad/a b/a", game.Eval("table.concat(NAMES, ' ')"));
    EXPECT_EQ("b a", game.Results("return composer.getSceneName('current'), composer.getSceneName('previous')"));
}

// A scene whose create raises: the scene that stays current hears it is
// shown again, and what composer paused of it (its children's enterFrame
// listeners) runs again.
TEST(ComposerSceneChange, TheSceneThatStaysAfterAFailedChangeRunsOn)
{
    HeadlessGame game;
    WriteScenes(game, { "a" });
    game.Write("bad.lua", "local s = require('composer').newScene()\n"
                          "s:addEventListener('create', function() error('no level data') end)\nreturn s");
    game.Write("main.lua", std::string(kComposerPrelude) + "composer.gotoScene('a')\n");
    ASSERT_TRUE(game.Start());
    game.RunFrames(3);
    game.Run("takeEvents() TICKS = 0\n"
             "local r = display.newRect(composer.getScene('a').view, 0, 0, 10, 10)\n"
             "function r:enterFrame() TICKS = TICKS + 1 end\n"
             "Runtime:addEventListener('enterFrame', r)");
    game.RunFrames(2);
    EXPECT_EQ(2, game.Number("TICKS"));
    EXPECT_NE(std::string::npos, game.Try("composer.gotoScene('bad')").find("no level data"));
    EXPECT_EQ("a hide will, a show will, a show did", game.Eval("takeNames()"));
    game.RunFrames(3);
    EXPECT_EQ(5, game.Number("TICKS"));
    EXPECT_EQ("a", game.Eval("composer.getSceneName('current')"));
}

// Entering from the right over the leaving scene, both eased by outQuad:
// the column where the red of a ends and the blue of b begins follows b's x.
TEST(ComposerSceneChange, SlideLeftMovesTheViewsAlongOutQuad)
{
    const int W = 160, H = 120;
    HeadlessGame game(W, H, PixelContent(W, H));
    KEL_REQUIRE_HEADLESS_GAME(game);
    WriteScenes(game, { "a", "b" });
    game.Run(std::string(kComposerPrelude) + "COLORS = { a = { 1, 0, 0 }, b = { 0, 0, 1 } }  composer.gotoScene('a')");
    game.RunFrames(3);
    Pixels px = game.Redraw();
    EXPECT_EQ(kRed, px.At(W / 2, H / 2));

    game.Run("F = FRAME  T0 = system.getTimer()  composer.gotoScene('b', { effect = 'slideLeft', time = 600 })");
    const long F = (long)game.Number("F");
    const double T0 = game.Number("T0");
    for (int step : { 3, 5, 6 })
    {
        game.RunFrames(step);
        px = game.ReadPixels();
        const std::vector<double> times = LuaNumbers(game, "TIMES");
        const double elapsed = times.back() - T0;
        ASSERT_LT(elapsed, 600) << "still moving";
        const double bx = OutQuad(elapsed, 600, W, -W);
        // The leaving view started one frame later.
        const double ax = OutQuad(times.back() - times[F], 600, 0, -W);
        SCOPED_TRACE("elapsed " + std::to_string(elapsed) + " b.x " + std::to_string(bx));
        EXPECT_NEAR(bx, game.Number("composer.getScene('b').view.x"), 1e-4);
        EXPECT_NEAR(ax, game.Number("composer.getScene('a').view.x"), 1e-4);
        for (int y : { 5, H / 2, H - 5 })
        {
            EXPECT_EQ(kRed, px.At((int)bx - 2, y));
            EXPECT_EQ(kBlue, px.At((int)bx + 2, y));
            EXPECT_EQ(kBlue, px.At(W - 1, y));
            EXPECT_EQ(kRed, px.At(0, y));
        }
    }
    game.RunFrames(20);
    px = game.Redraw();
    EXPECT_EQ(W * H, px.Count(0, 0, W, H, kBlue)) << "b covers the screen at the end";
}

} // namespace
