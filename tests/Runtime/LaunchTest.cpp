// Launch: the configuration chunk, the application and content tables, the
// load-main task of the first frame and what the delegate is told.
#include "tests/Support/HeadlessGame.h"

#include "LinuxTimer.h"
#include "Audio/PlatformAudioSessionManager.h"
#include "Audio/PlatformOpenALPlayer.h"
#include "Display/Scene/Display.h"
#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

using namespace Kel::Test;

namespace {

// The config chunk records whether initializeMetadata is defined for it, calls it, and sets the
// application table. record is supplied by the harness and appends to Recorded.
const char kRecordingConfig[] = R"(
record( "config: initializeMetadata is a " .. type( initializeMetadata ) )
initializeMetadata( { appName = "test", build = 7 } )
application = { showRuntimeErrors = false, content = { width = 320, height = 480, fps = 60 } }
)";

// main records the application and initializeMetadata globals and the type of the launch argument
// it is called with.
const char kRecordingMain[] = R"(
record( "main: application is " .. tostring( application ) ..
        ", initializeMetadata is " .. tostring( initializeMetadata ) ..
        ", argument is a " .. type( ... ) )
Runtime:addEventListener( "system", function( event ) record( "system: " .. event.type ) end )
)";

TEST(Launch, ConfigThenDisplayThenMainInTheFirstFrameThenApplicationStart)
{
    HeadlessGame h;
    h.Write("config.lua", kRecordingConfig);
    h.Write("main.lua", kRecordingMain);
    // PushLaunchArgs leaves a value on the Lua stack. It is popped at once so the stack starts
    // empty.
    h.Runtime().PushLaunchArgs(h.Runtime().L(), true);
    lua_pop(h.Runtime().L(), 1);

    ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load());
    // Load runs everything up to display setup: Lua libraries, the config chunk, then the config
    // and display notifications in this order.
    EXPECT_EQ("DidInitializeLuaLibraries, config: initializeMetadata is a function, DidLoadConfig, "
              "WillLoadConfig, DidInitializeDisplay", Join(h.Recorded()));
    EXPECT_TRUE(h.Runtime().IsProperty(Kel::Runtime::kIsApplicationLoaded));
    EXPECT_FALSE(h.Runtime().IsProperty(Kel::Runtime::kIsMainStarted)) << "main waits for the first frame";
    EXPECT_EQ(60, h.Runtime().GetFPS());
    EXPECT_EQ(320, h.Runtime().GetDisplay().GetContentWidth());
    // showRuntimeErrors = false marks the setting as given and turns the error display off.
    EXPECT_TRUE(h.Runtime().IsProperty(Kel::Runtime::kShowRuntimeErrorsSet));
    EXPECT_FALSE(h.Runtime().IsProperty(Kel::Runtime::kShowRuntimeErrors));

    h.Recorded().clear();
    h.Runtime().BeginRunLoop();
    // By the time main runs, the config's application and initializeMetadata globals are nil
    // again. applicationStart is delivered before DidLoadMain.
    EXPECT_EQ("WillLoadMain, main: application is nil, initializeMetadata is nil, argument is a table, "
              "system: applicationStart, DidLoadMain", Join(h.Recorded()));
    EXPECT_TRUE(h.Runtime().IsProperty(Kel::Runtime::kIsMainStarted));
    EXPECT_FALSE(h.Runtime().HasLaunchFailed());
}

TEST(Launch, OnlyAnFpsOfExactlySixtySelectsSixtyFramesASecond)
{
    // At 60 frames a second the timer interval is 16 ms, 1000/60 cut down. At 30 it is 33 ms. Any
    // value other than exactly 60, including 120, 60.5, a string or none, falls back to 30.
    struct Case { const char* content; int fps; uint32_t interval; };
    const Case cases[] = {
        { "fps = 60", 60, 16 },
        { "fps = 30", 30, 33 },
        { "fps = 120", 30, 33 },
        { "fps = 60.5", 30, 33 },
        { "fps = 'fast'", 30, 33 },
        { "", 30, 33 },
    };
    for (const Case& c : cases)
    {
        HeadlessGame h;
        h.Write("config.lua", std::string("application = { content = { ") + c.content + " } }");
        h.Write("main.lua", "");
        h.Start();

        EXPECT_EQ(c.fps, h.Runtime().GetFPS()) << c.content;
        const Kel::LinuxTimer* timer = static_cast<const Kel::LinuxTimer*>(h.Runtime().GetTimer());
        EXPECT_EQ(c.interval, timer->GetInterval()) << c.content;
        EXPECT_EQ((uint32_t)c.fps, timer->GetTicksPerSecond()) << c.content;
        // The physics world steps 1/fps seconds per frame.
        EXPECT_FLOAT_EQ(1.0f / c.fps, h.Runtime().GetPhysicsWorld().GetFrameInterval()) << c.content;
    }
}

TEST(Launch, MissingOrBrokenConfigurationsLaunchWithDefaults)
{
    // Each of these configs is unusable, whether it is missing, fails to run, or gives application
    // or content the wrong type.
    const char* configs[] = {
        nullptr,                                    // no config.lua
        "this is not Lua",                          // syntax error
        "error( 'config failed' )",                 // runtime error
        "application = 'not a table'",
        "application = { showRuntimeErrors = true }", // no content
        "application = { content = 42 }",
    };
    for (const char* config : configs)
    {
        HeadlessGame h;
        if (config)
        {
            h.Write("config.lua", config);
        }
        h.Write("main.lua", "record( 'main ran, application is ' .. tostring( application ) )");
        h.Start();

        const std::string label = config ? config : "(none)";
        EXPECT_EQ(30, h.Runtime().GetFPS()) << label;
        // A content width of 0 shows no content size was taken from a broken config.
        EXPECT_EQ(0, h.Runtime().GetDisplay().GetContentWidth()) << label;
        EXPECT_NE(std::string::npos, Join(h.Recorded()).find("WillLoadMain, main ran, application is nil, DidLoadMain"))
            << label << ": " << Join(h.Recorded());
        // Nothing from a failed config chunk is left on the Lua stack.
        EXPECT_EQ(0, lua_gettop(h.Runtime().L())) << label;
    }
}

TEST(Launch, LaunchParametersOverrideTheContentSizeOnlyWhenBothAreGiven)
{
    struct Case { int width, height, expectedWidth, expectedHeight; };
    // The launch sizes replace config.lua's 640×960 only when both are positive. A single one, or
    // two zeros, leaves the config's size.
    const Case cases[] = {
        { 320, -1, 640, 960 },
        { -1, 480, 640, 960 },
        { 0, 0, 640, 960 },
        { 320, 480, 320, 480 },
    };
    for (const Case& c : cases)
    {
        HeadlessGame h;
        h.Write("config.lua", "application = { content = { width = 640, height = 960 } }");
        h.Write("main.lua", "");
        Kel::Runtime::LoadParameters parameters;
        parameters.contentWidth = c.width;
        parameters.contentHeight = c.height;
        ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load(parameters));
        EXPECT_EQ(c.expectedWidth, h.Runtime().GetDisplay().GetContentWidth()) << c.width << "x" << c.height;
        EXPECT_EQ(c.expectedHeight, h.Runtime().GetDisplay().GetContentHeight()) << c.width << "x" << c.height;
    }
}

TEST(Launch, LaunchOptionsDecideTheAudioPlayerAndPropertyTwo)
{
    struct Case { uint32_t options; bool audio; bool property2; };
    // kNoAudioLaunchOption suppresses the audio player. kLaunchOption1 sets
    // kLaunchOption1Property.
    const Case cases[] = {
        { Kel::Runtime::kDefaultLaunchOptions, true, false },
        { Kel::Runtime::kNoAudioLaunchOption, false, false },
        { Kel::Runtime::kLaunchOption1 | Kel::Runtime::kNoAudioLaunchOption, false, true },
    };
    for (const Case& c : cases)
    {
        HeadlessGame h;
        h.Write("config.lua", "application = { content = { audioPlayFrequency = 22050, maxSources = 8 } }");
        h.Write("main.lua", "");
        {
            Kel::Runtime::LoadParameters parameters;
            parameters.launchOptions = c.options;
            ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load(parameters));
            EXPECT_EQ(c.audio, nullptr != h.Runtime().GetAudioPlayer()) << c.options;
            EXPECT_EQ(c.property2, h.Runtime().IsProperty(Kel::Runtime::kLaunchOption1Property)) << c.options;
            // The audio settings from content are applied even when no player is created.
            EXPECT_EQ(22050u, Kel::PlatformOpenALPlayer::GetAudioPlayFrequency());
            EXPECT_EQ(8, Kel::PlatformOpenALPlayer::GetMaxSources());
            // Destroying the runtime inside the block is what releases the audio player checked
            // below.
            h.Destroy();
        }
        // The shared session manager has no player left once the runtime is torn down.
        EXPECT_EQ(nullptr, Kel::PlatformAudioSessionManager::SharedInstance()->GetPlayer()) << "released at teardown";
    }
}

TEST(Launch, ABundleWithoutAnArchiveDoesNotLoad)
{
    HeadlessGame h;
    h.Write("main.lua", "record( 'main' )");
    // Turning plain files off makes the runtime look for an archive. This folder holds none.
    h.Runtime().SetProperty(Kel::Runtime::kIsPlainFiles, false);

    EXPECT_EQ(Kel::Runtime::kLoadNoArchive, h.Load());
    EXPECT_FALSE(h.Runtime().IsProperty(Kel::Runtime::kIsApplicationLoaded));
    // Without an archive the load stops before the display is set up.
    EXPECT_FALSE(h.Runtime().GetDisplay().IsInitialized());
}

TEST(Launch, ABundleRunsConfigAndMainFromTheArchive)
{
    HeadlessGame h;
    // Archive entries use the .lu extension. require( 'helper' ) resolves to helper.lu inside the
    // archive.
    h.WriteArchive({
        { "config.lu", "application = { content = { fps = 60 } }" },
        { "main.lu", "record( 'main from the archive' ) local m = require( 'helper' ) record( m.text )" },
        { "helper.lu", "return { text = 'helper from the archive' }" },
    });
    h.Runtime().SetProperty(Kel::Runtime::kIsPlainFiles, false);
    h.Start();

    EXPECT_EQ(60, h.Runtime().GetFPS());
    // The archived config records nothing, so only the notifications appear before main.
    EXPECT_EQ("DidInitializeLuaLibraries, DidLoadConfig, WillLoadConfig, DidInitializeDisplay, WillLoadMain, "
              "main from the archive, helper from the archive, DidLoadMain", Join(h.Recorded()));
    EXPECT_FALSE(h.Runtime().HasLaunchFailed());
}

// The archive reports nothing when main.lu is missing or does not compile;
// the launch must still say so.
TEST(Launch, AMainChunkThatCannotBeLoadedFailsTheLaunch)
{
    // The two cases cover a main.lu missing from the archive and a main.lu that does not compile.
    // In both, the launch error must name the problem.
    struct Case { const char* label; std::map<std::string, std::string> files; const char* error; };
    const Case cases[] = {
        { "missing", { { "config.lu", "application = {}" } }, "resource (main.lu) does not exist in archive" },
        { "syntax error", { { "main.lu", "record( 'main' " } }, "main.lu" },
    };
    for (const Case& c : cases)
    {
        HeadlessGame h;
        h.WriteArchive(c.files);
        h.Runtime().SetProperty(Kel::Runtime::kIsPlainFiles, false);
        h.Start();

        EXPECT_TRUE(h.Runtime().HasLaunchFailed()) << c.label;
        EXPECT_NE(nullptr, strstr(h.Runtime().GetLaunchError(), c.error)) << c.label << ": " << h.Runtime().GetLaunchError();
        // DidLoadMain is still the last notification, even when main fails to load.
        EXPECT_EQ("DidLoadMain", h.Recorded().back()) << c.label;
        EXPECT_EQ(0, lua_gettop(h.Runtime().L())) << c.label << ": the error is not left on the stack";
    }
}

TEST(Launch, ARuntimeErrorInMainIsTheGamesBusinessNotALaunchFailure)
{
    HeadlessGame h;
    h.Write("main.lua", "record( 'before' ) local t = nil; t.x = 1 record( 'after' )");
    h.Start();

    EXPECT_FALSE(h.Runtime().HasLaunchFailed());
    // Only the last three records are compared. 'after' never appears, because the nil index stops
    // main partway through.
    EXPECT_EQ("WillLoadMain, before, DidLoadMain", Join(Record(h.Recorded().end() - 3, h.Recorded().end())));
    // The runtime error leaves nothing on the Lua stack.
    EXPECT_EQ(0, lua_gettop(h.Runtime().L()));
}

} // namespace
