// What the runtime's own Lua module adds to a game's environment besides
// Runtime: helpers of table, math, string and display, the wrapped require,
// collectgarbage and system.getInfo, the native wrappers (videos across a
// suspension, popups from provider modules, font scaling of text fields),
// error alerts, and the library class modules the built-in libraries are
// made with. Platform libraries that do not exist yet are stood in for by
// the game's pre-initialisation chunk, which runs before the module.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

using namespace Kel::Test;

namespace {

TEST(InitModule, HelpersOfTableMathAndString)
{
    HeadlessGame game;
    // An empty main.lua leaves only what the module adds to the environment.
    game.Write("main.lua", "");
    game.Start();
    // table.copy is expected to append each table argument, stopping at a nil hole ({ 1, 2, nil, 4
    // } yields only 1, 2) and skipping non-tables such as 7. indexOf gives the first match, and
    // nil for no match or a string. The rounding cases agree with floor(x + 0.5): -0.5 to 0, 2.5
    // to 3, -2.6 to -3.
    const struct { const char* expression; const char* value; } cases[] = {
        { "table.concat(table.copy({ 1, 2, nil, 4 }, { 5 }), ',')", "1,2,5" },
        { "table.concat(table.copy({ 'a' }, 7, { 'b', 'c' }), ',')", "a,b,c" },
        { "table.indexOf({ 'a', 'b', 'b' }, 'b')", "2" },
        { "table.indexOf({ 'a' }, 'z')", "nil" },
        { "table.indexOf('abc', 'a')", "nil" },
        { "math.round(-0.5)", "0" },
        { "math.round(2.5)", "3" },
        { "math.round(-2.6)", "-3" },
        { "string.starts('hello', 'he') and ('hello'):starts('')", "true" },
        { "('hello'):ends('lo') and ('hello'):ends('') and not ('hello'):ends('he')", "true" },
        { "string.starts('', '')", "true" },
        { "type(display._collectOrphans)", "nil" },
        { "collectgarbage('collectlua')", "0" },
        { "collectgarbage('collectorphans')", "0" },
        { "type(collectgarbage('count'))", "number" },
        { "sendLaunchAnalytics()", "none" },
        { "Runtime._G == _G", "true" },
        { "type(timer.performWithDelay) .. type(easing.linear) .. type(transition.to)", "functionfunctionfunction" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value, game.Eval(c.expression)) << c.expression;
    }
    const std::string error = game.Try("require('ui/button')");
    EXPECT_NE(std::string::npos, error.find(":1: Error calling 'require(\"ui/button\")'. Lua requires package names to use "
                                            "'.' as path separators, not '/'. Replace the '/' characters with '.' and try again."))
        << error;
    // A plain name still loads after that refusal.
    EXPECT_EQ("table", game.Eval("type(require('json'))"));
}

// collectgarbage() with no option, like every option but "collect" and
// "collectorphans", is Lua's own: a removed enemy keeps its fields for the
// game to read (to place an explosion) and can be put back; removed objects
// are finalized by the collection after the frame. "collect" finalizes
// them at once.
TEST(InitModule, OnlyCollectFinalizesRemovedObjectsInTheCall)
{
    HeadlessGame game;
    // FINALIZED collects the names whose finalize listener ran; finalized() sorts them so the
    // order finalizers run in does not matter.
    game.Write("main.lua", R"lua(
        FINALIZED = {}
        function enemy(name)
            local e = display.newRect(0, 0, 10, 10)
            e.x = 42
            e:addEventListener("finalize", function() FINALIZED[#FINALIZED + 1] = name end)
            return e
        end
        function finalized()
            table.sort(FINALIZED)
            return table.concat(FINALIZED, ",")
        end
    )lua");
    ASSERT_TRUE(game.Start());
    // For each of the four options the removed enemy still reads x = 42 and nothing is finalized
    // yet, shown by the empty list after the bar; the expected text lists the returned values
    // separated by spaces.
    EXPECT_EQ("none=42 collectlua=42 count=42 step=42 |", game.Results(R"lua(
        local seen = {}
        for _, opt in ipairs{ "none", "collectlua", "count", "step" } do
            local e = enemy(opt)
            e:removeSelf()
            if opt == "none" then collectgarbage() else collectgarbage(opt) end
            seen[#seen + 1] = opt .. "=" .. tostring(e.x)
        end
        return table.concat(seen, " "), "|" .. finalized()
    )lua"));
    // A removed object can be inserted again after collectgarbage(): it keeps x and the group
    // counts it as a child.
    EXPECT_EQ("42 1 |", game.Results(R"lua(
        ENEMY = enemy("enemy")
        ENEMY:removeSelf()
        collectgarbage()
        local group = display.newGroup()
        group:insert(ENEMY)
        return ENEMY.x, group.numChildren, "|" .. finalized()
    )lua"));
    // One frame finalizes the four enemies from the first chunk; ENEMY, back in a group, is not
    // among them.
    game.RunFrames(1);
    EXPECT_EQ("collectlua,count,none,step", game.Eval("finalized()")) << "after the frame";
    EXPECT_EQ("42", game.Eval("ENEMY.x")) << "the enemy put back stays";

    // 'collect' finalizes within the call: x already reads nil and 'collect' joins the sorted list
    // of five.
    EXPECT_EQ("nil collect,collectlua,count,none,step",
              game.Results("local e = enemy('collect')  e:removeSelf()  collectgarbage('collect')\n"
                           "return e.x, finalized()"));
}

TEST(InitModule, LanguageAndCountryCodes)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    // Replaces system.getInfo before the module runs, so the module's version reads its codes from
    // INFO, which each case sets afresh.
    game.OnLuaLibrariesOpen("INFO = {}  system.getInfo = function(key) return INFO[key] end");
    game.Start();
    // Codes are lowered and joined with dashes. Chinese gains a script: tw or no country gives
    // hant, CN and SG give hans. zh-Hans keeps its own script. The region appears only when the
    // language code holds one. A nil language gives the empty string.
    const struct { const char* language; const char* country; const char* code; } cases[] = {
        { "'zh_TW'", "'tw'", "zh-tw-hant" },
        { "'zh-Hans'", "'tw'", "zh-hans" },
        { "'zh_CN'", "'CN'", "zh-cn-hans" },
        { "'zh'", "'SG'", "zh-hans" },
        { "'zh'", "nil", "zh-hant" },
        { "'en_US'", "'US'", "en-us" },
        { "nil", "'US'", "" },
    };
    for (const auto& c : cases)
    {
        game.Run(std::string("INFO.isoLanguageCode = ") + c.language + "; INFO.isoCountryCode = " + c.country);
        EXPECT_EQ(c.code, game.Eval("system.getInfo('isoLanguageCode')")) << c.language << " " << c.country;
    }
    // The country code is lowered too, and a key other than the two codes passes through, 42
    // reading back as 42.
    game.Run("INFO.isoCountryCode = 'FR'; INFO.model = 42");
    EXPECT_EQ("fr", game.Eval("system.getInfo('isoCountryCode')"));
    EXPECT_EQ("42", game.Eval("system.getInfo('model')"));
    // A false country gives the empty string.
    game.Run("INFO.isoCountryCode = false");
    EXPECT_EQ("", game.Eval("system.getInfo('isoCountryCode')"));
}

TEST(InitModule, VideosPauseWhileTheApplicationIsSuspended)
{
    HeadlessGame game;
    // Three videos: one playing with pause and play, one already paused with both methods, one
    // playing without methods.
    game.Write("main.lua", R"lua(
        LOG = {}
        local function video(name, paused, methods)
            local v = { isPaused = paused }
            if methods then
                function v:pause() LOG[#LOG + 1] = "pause " .. name end
                function v:play() LOG[#LOG + 1] = "play " .. name end
            end
            return v
        end
        playing = native.newVideo(video("playing", false, true))
        stopped = native.newVideo(video("stopped", true, true))
        bare = native.newVideo(video("bare", false, false))
    )lua");
    game.OnLuaLibrariesOpen("native.newVideo = function(v) return v end");
    game.Start();
    // Suspension pauses only the video that was playing and can pause, and resume plays it again.
    // The paused one is left alone, and the one without methods passes without an error.
    game.Runtime().Suspend();
    game.Runtime().Resume();
    EXPECT_EQ("pause playing, play playing", game.Eval("table.concat(LOG, ', ')"));
}

TEST(InitModule, HiddenErrorAlertsAreStillLogged)
{
    HeadlessGame game;
    // The listener clears FAIL before raising, so each failOnce raises once; the unhandledError
    // listener returns 1, which does not mark the error as handled.
    game.Write("main.lua", R"lua(
        Runtime:addEventListener("enterFrame", function() if FAIL then FAIL = nil error(FAIL_TEXT) end end)
        -- Only the boolean true marks an error as handled.
        Runtime:addEventListener("unhandledError", function() return 1 end)
    )lua");
    game.Start();
    // Sets one failure, runs one frame and returns what reached stdout meanwhile.
    auto failOnce = [&](const char* text) {
        game.Run(std::string("FAIL, FAIL_TEXT = true, '") + text + "'");
        testing::internal::CaptureStdout();
        game.RunFrames(1);
        return testing::internal::GetCapturedStdout();
    };
    // Notification counts are compared with the count at this point.
    const int before = game.Platform().GetErrorNotificationCount();
    EXPECT_NE(std::string::npos, failOnce("first failure").find("first failure"));
    EXPECT_EQ(before + 1, game.Platform().GetErrorNotificationCount());

    // With alerts hidden the error is still printed, but no notification is added.
    game.Run("Runtime:hideErrorAlerts()");
    EXPECT_NE(std::string::npos, failOnce("second failure").find("second failure"));
    EXPECT_EQ(before + 1, game.Platform().GetErrorNotificationCount());
}

TEST(InitModule, PopupsComeFromProviderModulesWhenThePlatformHasNone)
{
    HeadlessGame game;
    // Only a share provider is preloaded; canShowPopup and showPopup answer from it, and for sms
    // both answer false.
    game.Write("main.lua", R"lua(
        package.preload["ZolvinProvider.native.popup.share"] = function()
            return {
                canShowPopup = function(name) return name == "share" end,
                showPopup = function(name, options) return "shown " .. name .. " " .. options.to end,
            }
        end
    )lua");
    game.Start();
    EXPECT_EQ("true", game.Eval("native.canShowPopup('share')"));
    EXPECT_EQ("false", game.Eval("native.canShowPopup('sms')"));
    EXPECT_EQ("shown share x", game.Eval("native.showPopup('share', { to = 'x' })"));
    EXPECT_EQ("false", game.Eval("native.showPopup('sms')"));
    // Without a provider name no provider is found.
    EXPECT_EQ("nil", game.Eval("native._getProvider('popup', nil)"));
    // The provider base class of native.popup, defined at start-up.
    EXPECT_EQ("ZolvinProvider.native.popup true",
              game.Eval("require('ZolvinProvider.native.popup').name .. ' ' .. "
                        "tostring(require('ZolvinProvider.native.popup'):instanceOf(require('ZolvinProvider')))"));
}

TEST(InitModule, TextFieldsFollowTheContentScale)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.OnLuaLibrariesOpen(R"lua(
        display.contentScaleY = 1
        display.getDefault = function(key) return key == "isNativeTextFieldFontSizeScaled" end
        display.newText = function(text, x, y, font)
            return { size = 10, contentHeight = 20, removeSelf = function() end }
        end
        native.newTextField = function()
            local field = system.newEventDispatcher()
            field.size, field.contentHeight, field.margin = 1, 40, 5
            return field
        end
    )lua");
    game.Start();
    // The size follows 10 * (40 - 2 * 5) / 20 = 15 divided by contentScaleY, so scale 2 gives 7.5.
    // After finalize the field ignores resize, and the height helper gives 20 + 2 * 5 = 30. Calls
    // without the field as self are refused with a known position and leave the size unchanged.
    game.Run(R"lua(
        FIELD = native.newTextField()
        expectEq(FIELD.isFontSizeScaled, true, "isFontSizeScaled from the display default")
        expectEq(FIELD.size, 15, "font resized to the field: 10 * (40 - 2 * 5) / 20")
        display.contentScaleY = 2
        Runtime:dispatchEvent{ name = "resize" }
        expectEq(FIELD.size, 7.5, "size after the content scale doubled")
        FIELD:dispatchEvent{ name = "finalize" }
        display.contentScaleY = 1
        Runtime:dispatchEvent{ name = "resize" }
        expectEq(FIELD.size, 7.5, "a finalized field is no longer scaled")
        FIELD:resizeHeightToFitFont()
        expectEq(FIELD.height, 30, "height: 20 + 2 * 5")

        -- Called with a dot or on another value, the helpers are refused at
        -- the game's line; the field keeps its size.
        local cases = {
            { function() FIELD.resizeFontToFitHeight() end, "bad argument #1 to 'resizeFontToFitHeight' (text field expected, got nil)" },
            { function() FIELD.resizeHeightToFitFont(5) end, "bad argument #1 to 'resizeHeightToFitFont' (text field expected, got number)" },
            { function() FIELD.resizeFontToFitHeight({}) end, "bad argument #1 to 'resizeFontToFitHeight' (text field expected, got table)" },
        }
        for _, c in ipairs(cases) do
            local msg = expectError(c[2], c[1])
            expectEq(msg:sub(1, 1) ~= "?", true, "blamed on the game's line: " .. msg)
        end
        expectEq(FIELD.size, 7.5, "size kept")
        FIELD:resizeFontToFitHeight()
        expectEq(FIELD.size, 15, "the helper works after the refused calls")
    )lua");
}

TEST(InitModule, RemoteImagesAreLoadedThroughTheNetworkLibrary)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.OnLuaLibrariesOpen(R"lua(
        DOWNLOADS = {}
        package.preload.network = function()
            return { download = function(...) DOWNLOADS[#DOWNLOADS + 1] = { ... } end }
        end
        system.DocumentsDirectory = newproxy()
        display.newImage = function(name, dir, x, y)
            return { name = name, x = x, y = y, documents = dir == system.DocumentsDirectory }
        end
    )lua");
    game.Start();
    // A call with no file name starts no download. Without params the download gets five
    // arguments, with the file name fourth and the directory fifth; params come fourth when given.
    // The third is the listener object: its ended event gives an image placed at x, y, none placed
    // with one coordinate, and no image after an error.
    game.Run(R"lua(
        local seen = {}
        local function listener(e) seen[#seen + 1] = e end
        display.loadRemoteImage("http://h/a.png", "GET", listener, "a.png", 10, 20)
        display.loadRemoteImage("http://h/b.png", "GET", listener, { timeout = 5 }, "b.png", 10)
        display.loadRemoteImage("http://h/c.png", "GET", listener)
        expectEq(#DOWNLOADS, 2, "downloads (none without a file name)")

        local a = DOWNLOADS[1]
        expectEq(#a, 5, "arguments without params")
        expectEq(a[4], "a.png", "file name")
        expectEq(a[5], system.DocumentsDirectory, "base directory")
        a[3]:networkRequest{ name = "networkRequest", phase = "ended" }
        expectEq(seen[1].target.x, 10, "x")
        expectEq(seen[1].target.y, 20, "y")
        expectEq(seen[1].target.documents, true, "image from the documents directory")

        local b = DOWNLOADS[2]
        expectEq(b[4].timeout, 5, "params passed on")
        b[3]:networkRequest{ name = "networkRequest", phase = "ended" }
        expectEq(seen[2].target.x, nil, "one number places nothing")
        b[3]:networkRequest{ name = "networkRequest", phase = "ended", isError = true }
        expectEq(seen[3].target, nil, "no image after an error")
    )lua");
}

// The wrapped require reports at the game's line what it reports itself (a
// module no loader finds, one that failed before, a name that is no
// string); a module's own error keeps its place and its frames in the
// trace; and it answers as Lua's own does otherwise.
TEST(InitModule, RequireReportsAtTheCallersLineAndLeavesModulesErrorsAlone)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.Write("broken.lua", "local x = nil\nreturn x.y\n");
    game.Write("deep.lua", "local function inner() error('deep trouble') end\ninner()\n");
    game.Write("silent.lua", "loaded = (loaded or 0) + 1\n");
    game.Write("again.lua", "local m = require('again')\nreturn m\n");
    game.Start();
    // The first require of broken reports broken's own line, and the second reports the earlier
    // failure at the caller's line. again's loop is reported at again.lua:1, where it requires
    // itself.
    const struct { const char* call; const char* error; } cases[] = {
        { "require('nowhere')", "test.lua:1: module 'nowhere' not found:\n\tno field package.preload['nowhere']" },
        { "require({})", "test.lua:1: bad argument #1 to 'require' (string expected, got table)" },
        { "require('broken')", "broken.lua:2: attempt to index local 'x' (a nil value)" },
        { "require('broken')", "test.lua:1: loop or previous error loading module 'broken'" },
        { "require('again')", "again.lua:1: loop or previous error loading module 'again'" },
        { "require('ui/button')", "test.lua:1: Error calling 'require(\"ui/button\")'." },
    };
    for (const auto& c : cases)
    {
        const std::string error = game.Try(c.call);
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.call << "\n" << error;
        // No message may carry an unknown position.
        EXPECT_EQ(std::string::npos, error.find("?:")) << c.call << "\n" << error;
    }
    // The frames of the module that raised are in the trace.
    const std::string trace = game.Eval("select(2, xpcall(function() return require('deep') end, debug.traceback))");
    EXPECT_NE(std::string::npos, trace.find("deep.lua:1: deep trouble")) << trace;
    EXPECT_NE(std::string::npos, trace.find("deep.lua:1: in function 'inner'")) << trace;
    EXPECT_NE(std::string::npos, trace.find("deep.lua:2: in main chunk")) << trace;
    // A module that returns nothing is true, and runs once; a number names
    // the module as its text; modules of the engine and native ones load.
    EXPECT_EQ("true true 1 true", game.Results("return require('silent'), require('silent'), loaded, package.loaded.silent"));
    EXPECT_EQ("true", game.Eval("require('json') == package.loaded.json and require('sqlite3') == sqlite3"));
    // The 33 characters cover "test.lua:1: module '5' not found:"; the list of places searched
    // after it is not compared.
    EXPECT_EQ("test.lua:1: module '5' not found:", game.Try("require(5)").substr(0, 33));
}

TEST(LibraryClasses, BuiltInLibrariesAreLibraryInstances)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.Start();
    // transition is a Library instance with fixed properties, and Library:new numbers unnamed
    // libraries and checks argument types. With usesProviders, unknown keys go to the current
    // provider, and setCurrentProvider answers true only on a change. It raises when the provider
    // cannot load, and the library's own fields come before the provider's.
    game.Run(R"lua(
        local Library = require "ZolvinLibrary"
        local Provider = require "ZolvinProvider"
        local Prototype = require "ZolvinPrototype"
        expectEq(transition:instanceOf(Library), true, "transition is a library")
        expectEq(transition:instanceOf(Provider), false, "not a provider")
        expectEq(transition.name .. " " .. transition.publisherId .. " " .. transition.version .. " " .. transition.revision,
            "transition com.zolvinworks 2 1", "transition's properties")
        expectEq(Prototype:isRoot() and not Library:isRoot(), true, "root")
        expectEq(Library:isClass() and not transition:isClass(), true, "classes")

        local a, b = Library:new{}, Library:new{}
        expectEq(a.name:match("^anonymous%d+$") ~= nil and a.name ~= b.name, true, "unnamed libraries are numbered")
        expectError("Expected number for library property 'version'. Got string instead.",
            function() Library:new{ name = "bad", version = "1" } end)
        expectError("Bad argument #1 to new() (Expected table. Got number.)", function() Library:new(5) end)

        -- A provider-based library: unknown keys go to the current provider.
        package.preload["ZolvinProvider.demo"] = function() return { greet = function() return "base" end } end
        package.preload["ZolvinProvider.demo.loud"] = function() return { greet = function() return "LOUD" end } end
        local demo = Library:new{ name = "demo", usesProviders = true }
        expectEq(demo.greet(), "base", "base provider")
        expectEq(demo:setCurrentProvider("loud"), true, "switch")
        expectEq(demo.greet(), "LOUD", "named provider")
        expectEq(demo:setCurrentProvider("loud"), false, "same provider again")
        expectEq(demo:getCurrentProvider(), "loud", "current provider")
        expectError("ERROR: Could not load provider (quiet) due to the following reason:",
            function() demo:setCurrentProvider("quiet") end)
        expectEq(demo.name, "demo", "own fields first")
    )lua");
}

} // namespace
