// Overlays of the scene manager, its queries and variables, and the
// deprecated forms, in games run by the engine.
#include "ComposerGame.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kel::Test;

namespace {

// A game on a display of 64 x 96 content units, whose scene "a" is current
// and settled.
class ComposerGame : public HeadlessGame
{
public:
    // The display and content are both 64 x 96 content units, and the checks below depend on it:
    // an overlay coming fromTop starts one content height up, at y == -96.
    ComposerGame() : HeadlessGame(64, 96, PixelContent(64, 96), kComposerPrelude) {}
};

// The test writes three scene modules, goes to "a" and runs three frames so that its change can
// finish. The final takeEvents() takes the events of reaching "a", so each test's takeNames()
// reports only what the test itself caused.
void StartOnSceneA(HeadlessGame& game)
{
    WriteScenes(game, { "a", "b", "pause" });
    game.Run("composer.gotoScene('a')");
    game.RunFrames(3);
    game.Run("takeEvents()");
}

TEST(ComposerOverlay, EventsCarryTheSceneNameAndTheParent)
{
    ComposerGame game;
    KEL_REQUIRE_HEADLESS_GAME(game);
    StartOnSceneA(game);
    // With an effect and a time, only create and show "will" are heard at once, and "did" waits
    // for the effect to end. The params table reaches both create and show.
    game.Run("composer.showOverlay('pause', { effect = 'fromTop', time = 300, params = { level = 2 } })");
    EXPECT_EQ("pause create, pause show will", game.Eval("takeNames()"));
    // The first argument runs before the checks. It binds A and P as globals, which the later
    // ExpectAll calls with an empty first argument still use.
    game.ExpectAll("A = composer.getScene('a')  P = composer.getScene('pause')", {
        "HEARD.pause.create.params.level == 2 and HEARD.pause.create.sceneName == 'pause'",
        "HEARD.pause.show.sceneName == 'pause' and HEARD.pause.show.parent == A and HEARD.pause.show.params.level == 2",
        "composer.getSceneName('overlay') == 'pause' and composer.getSceneName('current') == 'a'",
        "P.view.parent == composer.stage and P.view.y == -96",
        "composer._touchOverlay.isHitTestable",
        // Above the scene, and the input blocker above the moving overlay.
        "composer.stage[composer.stage.numChildren] == composer._touchOverlay",
        "composer.stage[composer.stage.numChildren - 1] == P.view",
        "composer._modalRect == nil",
    });
    // Twelve frames are enough for the 300 ms effect to end. After them the overlay rests at y 0,
    // the input blocker no longer takes hits, and scene "a" stays visible underneath.
    game.RunFrames(12);
    EXPECT_EQ("pause show did", game.Eval("takeNames()"));
    game.ExpectAll("", {
        "HEARD.pause.show.phase == 'did' and HEARD.pause.show.parent == A and HEARD.pause.show.sceneName == 'pause'",
        "P.view.y == 0 and not composer._touchOverlay.isHitTestable",
        "A.view.isVisible",
    });

    // Hidden with an effect: will at once, did when it has moved out; not in
    // the history, the overlay scene is unloaded.
    game.Run("composer.hideOverlay('slideUp', 200)");
    EXPECT_EQ("pause hide will", game.Eval("takeNames()"));
    game.ExpectAll("", {
        "HEARD.pause.hide.sceneName == 'pause' and HEARD.pause.hide.parent == A",
        "composer.getSceneName('overlay') == nil",
    });
    game.RunFrames(8);
    EXPECT_EQ("pause hide did, pause destroy", game.Eval("takeNames()"));
    // The module is also dropped from package.loaded, so showing "pause" again runs its file anew
    // instead of reusing a cached scene.
    game.ExpectAll("", {
        "HEARD.pause.hide.phase == 'did' and HEARD.pause.hide.parent == A",
        "composer.loadedScenes.pause == nil and package.loaded.pause == nil",
        "not composer._touchOverlay.isHitTestable",
    });

    // Showing another overlay hides the one shown; recycling keeps it.
    game.Run("composer.showOverlay('pause')  composer.showOverlay('b')");
    // Without an effect, each show and hide completes within the call. The whole sequence,
    // including the hide and destroy of "pause", is therefore heard in one Run.
    EXPECT_EQ("pause create, pause show will, pause show did, pause hide will, pause hide did, pause destroy, "
              "b create, b show will, b show did",
              game.Eval("takeNames()"));
    // A true first argument still sends "b" its hide events and destroy. The next check shows its
    // entry remains in loadedScenes.
    game.Run("composer.hideOverlay(true)");
    EXPECT_EQ("b hide will, b hide did, b destroy", game.Eval("takeNames()"));
    EXPECT_EQ("true", game.Eval("composer.loadedScenes.b ~= nil"));
}

// The overlay shown is hidden before the next one is looked up: hiding it
// unloads its scene, so showing the same overlay again runs its module and
// makes a new scene, which hideOverlay then destroys with its view.
TEST(ComposerOverlay, AnOverlayShownAgainIsANewSceneThatLeavesWithItsView)
{
    // W and H match the game's 64 x 96 display, so W * H is every pixel of a redraw.
    const int W = 64, H = 96;
    ComposerGame game;
    KEL_REQUIRE_HEADLESS_GAME(game);
    // COLORS maps scene names to RGB triples. The pixel counts below expect red while only "a"
    // shows and blue while "pop" covers it.
    game.Run("COLORS = { a = { 1, 0, 0 }, pop = { 0, 0, 1 } }");
    StartOnSceneA(game);
    // One module text serves any scene name. pop.lua is written after StartOnSceneA, so it is not
    // among the scenes WriteScenes made.
    game.Write("pop.lua", kSceneModule);
    // N is the stage's child count before any overlay, so that after hiding, the test can show
    // that nothing was left behind.
    game.Run("N = composer.stage.numChildren  composer.showOverlay('pop')  FIRST = composer.getScene('pop')\n"
             "composer.showOverlay('pop')  SECOND = composer.getScene('pop')");
    EXPECT_EQ("pop create, pop show will, pop show did, pop hide will, pop hide did, pop destroy, "
              "pop create, pop show will, pop show did",
              game.Eval("takeNames()"));
    // RUNS counts how often each module ran. Two runs and two distinct scenes show that the first
    // was unloaded, and its view is gone while the second's is on the stage.
    game.ExpectAll("", {
        "RUNS.pop == 2 and FIRST ~= SECOND",
        "FIRST.view == nil and SECOND.view.parent == composer.stage",
        "composer.getSceneName('overlay') == 'pop'",
    });
    // Every pixel is blue, so the overlay's view covers scene "a" entirely.
    EXPECT_EQ(W * H, game.Redraw().Count(0, 0, W, H, kBlue));

    game.Run("composer.hideOverlay()");
    EXPECT_EQ("pop hide will, pop hide did, pop destroy", game.Eval("takeNames()"));
    game.ExpectAll("", {
        "SECOND.view == nil and composer.loadedScenes.pop == nil",
        "composer.stage.numChildren == N",
        "not composer._touchOverlay.isHitTestable",
    });
    EXPECT_EQ(W * H, game.Redraw().Count(0, 0, W, H, kRed)) << "the overlay left the screen";
}

// Going to the scene shown as the overlay: the overlay is hidden (and its
// scene unloaded) first, then the scene is loaded anew and becomes the
// current one, with all its events; later changes hide and destroy it.
TEST(ComposerOverlay, GoingToTheOverlaysSceneMakesItCurrent)
{
    const int W = 64, H = 96;
    ComposerGame game;
    KEL_REQUIRE_HEADLESS_GAME(game);
    game.Run("COLORS = { a = { 1, 0, 0 }, info = { 0, 1, 0 } }");
    StartOnSceneA(game);
    game.Write("info.lua", kSceneModule);
    // OVERLAY keeps the overlay's scene, to tell it apart from the scene gotoScene loads next.
    game.Run("composer.showOverlay('info')  OVERLAY = composer.getScene('info')");
    EXPECT_EQ("info create, info show will, info show did", game.Eval("takeNames()"));
    // Without an effect, the overlay is hidden and destroyed before "a" hears hide "will". "a"'s
    // hide "did" comes only after "info"'s show "will", and two frames finish the change.
    game.Run("composer.gotoScene('info')");
    game.RunFrames(2);
    EXPECT_EQ("info hide will, info hide did, info destroy, a hide will, info create, info show will, "
              "a hide did, info show did",
              game.Eval("takeNames()"));
    // loadedSceneModules lists loaded modules in load order: "a" and the new "info", with nothing
    // left of the overlay.
    game.ExpectAll("I = composer.getScene('info')", {
        "I ~= nil and I ~= OVERLAY and RUNS.info == 2",
        "composer._currentScene == I.view and I.view.isVisible and I.view.parent == composer.stage",
        "composer.getSceneName('current') == 'info' and composer.getSceneName('overlay') == nil",
        "table.concat(composer.loadedSceneModules, ',') == 'a,info'",
    });
    EXPECT_EQ(W * H, game.Redraw().Count(0, 0, W, H, kGreen));

    // V keeps "info"'s view so that, once the scene is removed, the test can check that the view
    // left the stage.
    game.Run("V = I.view  composer.gotoScene('a')");
    game.RunFrames(2);
    // Only the hidden "info" is destroyed here, which is why destroy is the last name heard.
    game.Run("composer.removeHidden()");
    EXPECT_EQ("info hide will, a show will, info hide did, a show did, info destroy", game.Eval("takeNames()"));
    EXPECT_EQ("true", game.Eval("V.parent == nil and composer.loadedScenes.info == nil"));
    EXPECT_EQ(W * H, game.Redraw().Count(0, 0, W, H, kRed));
}

TEST(ComposerOverlay, AModalOverlayHasARectangleUntilItIsHidden)
{
    ComposerGame game;
    KEL_REQUIRE_HEADLESS_GAME(game);
    StartOnSceneA(game);
    // isModal adds a rectangle beneath the overlay's view, and N allows checking that it is
    // removed again.
    game.Run("N = composer.stage.numChildren  composer.showOverlay('pause', { isModal = true })");
    // The rectangle is invisible but hit-testable, centred, and 1.25 times the actual content
    // size. With a 64 x 96 actual content that makes it 80 x 120, so it reaches past every edge.
    game.ExpectAll("R = composer._modalRect  P = composer.getScene('pause')", {
        "R ~= nil and R.parent == composer.stage and not R.isVisible and R.isHitTestable",
        "R.width == display.actualContentWidth * 1.25 and R.height == display.actualContentHeight * 1.25",
        "R.x == display.contentCenterX and R.y == display.contentCenterY",
        // The overlay's view lies above its rectangle.
        "composer.stage[composer.stage.numChildren - 1] == P.view",
        "composer.stage[composer.stage.numChildren - 2] == R",
    });
    // Hiding removes the rectangle from the stage and clears _modalRect, which brings the child
    // count back to N.
    game.Run("composer.hideOverlay()");
    game.ExpectAll("", {
        "composer._modalRect == nil and R.parent == nil",
        "composer.stage.numChildren == N",
    });
}

TEST(ComposerLibrary, QueriesVariablesAndDeprecatedForms)
{
    ComposerGame game;
    KEL_REQUIRE_HEADLESS_GAME(game);
    StartOnSceneA(game);
    // Going to "b" makes "a" the previous scene, which getPrevious returns below.
    game.Run("composer.gotoScene('b')");
    game.RunFrames(2);
    game.Run("takeEvents()");
    // A nil value leaves the earlier 10 in place, and a nil key stores nothing. getScene() with no
    // name returns the current scene.
    game.ExpectAll(R"lua(
        composer.setVariable('score', 10)
        composer.setVariable('score', nil)
        composer.setVariable(nil, 5)
    )lua", {
        "composer.getVariable('score') == 10",
        "composer.getVariable(nil) == nil",
        "composer.getScene() == composer.getScene('b')",
        "composer.getScene('nowhere') == nil",
        "composer.name == 'composer' and composer.version == 2",
    });
    // A NaN key is refused at the caller's line; the variables stay usable.
    EXPECT_EQ("false test.lua:1: bad argument #1 to 'setVariable' (table key expected, got nan) 10",
              game.Results("local ok, e = pcall(function() composer.setVariable(0/0, 1) end)\n"
                           "return ok, e, composer.getVariable('score')"));

    // Each case holds the deprecated call, the warning it must log, its results as text, and the
    // scene events it must cause.
    const struct { const char* call; const char* warning; const char* result; const char* heard; } cases[] = {
        { "composer.getPrevious()",
          "WARNING: composer.getPrevious() is deprecated. This now calls through to composer.getSceneName( \"previous\" ) instead.",
          "a", "" },
        { "composer.getCurrentSceneName()",
          "WARNING: composer.getCurrentSceneName() is deprecated. This now calls through to composer.getSceneName( \"current\" ) instead.",
          "b", "" },
        { "composer.purgeScene('a')",
          "WARNING: composer.purgeScene() is deprecated. This now calls through to composer.removeScene( true ) instead.",
          "", "a destroy" },
        { "composer.printMemUsage()", "WARNING: composer.printMemUsage() has been removed.", "", "" },
        { "(function() composer.loadScene('a')  composer.purgeAll() end)()",
          "WARNING: composer.purgeAll() is deprecated. This now calls through to composer.removeHidden( true ) instead.",
          "", "a create, a destroy" },
        { "(function() composer.loadScene('a')  composer.removeAll() end)()",
          "WARNING: composer.removeAll() is deprecated. This now calls through to composer.removeHidden( false ) instead.",
          "", "a create, a destroy" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        std::string log;
        // Results gives the call's results as text and fills log with what was printed. Each
        // warning must appear as a whole line, ending in a newline.
        EXPECT_EQ(c.result, game.Results(std::string("return ") + c.call, &log));
        EXPECT_TRUE(Contains(log, std::string(c.warning) + "\n")) << log;
        // The queries and printMemUsage cause no scene events. The purge and remove forms destroy
        // "a", and the last two load it first so there is something to remove.
        EXPECT_EQ(c.heard, game.Eval("takeNames()"));
    }
    // After the loop "a" is gone from loadedScenes, and "b", the current scene, is the only module
    // still listed.
    EXPECT_EQ("nil b", game.Eval("tostring(composer.loadedScenes.a) .. ' ' .. table.concat(composer.loadedSceneModules, ',')"))
        << "removeAll unloads";
}

TEST(ComposerLibrary, DebugMessagesOnlyWithIsDebug)
{
    ComposerGame game;
    KEL_REQUIRE_HEADLESS_GAME(game);
    StartOnSceneA(game);
    // Without isDebug, looking up or removing a missing scene and removing hidden scenes print
    // nothing.
    EXPECT_EQ("", game.Logged("composer.getScene('nowhere')  composer.removeScene('nowhere')  composer.removeHidden()"));
    // With isDebug, a colon call logs a warning but still changes scenes. Each message is framed
    // by "COMPOSER: " and a blank line.
    const std::string log = game.Logged("composer.isDebug = true  composer:gotoScene('b')  composer.getScene('nowhere')");
    EXPECT_TRUE(Contains(log, "COMPOSER: \nWARNING: You should use dot-syntax when calling composer functions. For example, "
                              "composer.gotoScene() instead of composer:gotoScene().\n\n"))
        << log;
    EXPECT_TRUE(Contains(log, "COMPOSER: \ngetScene: The specified scene, nowhere, does not exist.\n\n")) << log;
    EXPECT_EQ("b", game.Eval("composer.getSceneName('current')")) << "a method call still changes scenes";
    // With recycleOnLowMemory false, a memory warning purges nothing and only logs advice.
    EXPECT_TRUE(Contains(game.Logged("composer.recycleOnLowMemory = false  Runtime:dispatchEvent{ name = 'memoryWarning' }"),
                         "COMPOSER: \nLow memory warning received (auto-purging is disabled). You should manually purge "
                         "un-needed scenes at this time.\n\n"));
    // Unlike gotoScene, loadScene called with a colon raises an error. The substr call drops the
    // "test.lua:1: " location before comparing the message.
    EXPECT_EQ("You must use a dot (instead of a colon) when calling composer.loadScene()",
              game.Try("composer:loadScene('a')").substr(std::string("test.lua:1: ").size()));
}

} // namespace
