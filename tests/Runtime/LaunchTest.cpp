// Launch: the configuration chunk, the application and content tables, the
// load-main task of the first frame and what the delegate is told.
#include "tests/Support/RuntimeFixture.h"

#include "LinuxTimer.h"
#include "Stub/StubAudioServices.h"
#include "Display/Display.h"
#include "Stub/StubPhysicsServices.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

using namespace KelTest;

namespace {

const char kRecordingConfig[] = R"(
record( "config: initializeMetadata is a " .. type( initializeMetadata ) )
initializeMetadata( { appName = "test", build = 7 } )
application = { showRuntimeErrors = false, content = { width = 320, height = 480, fps = 60 } }
)";

const char kRecordingMain[] = R"(
record( "main: application is " .. tostring( application ) ..
        ", initializeMetadata is " .. tostring( initializeMetadata ) ..
        ", argument is a " .. type( ... ) )
Runtime:addEventListener( "system", function( event ) record( "system: " .. event.type ) end )
)";

TEST(Launch, ConfigThenDisplayThenMainInTheFirstFrameThenApplicationStart)
{
    TempGame game;
    game.Write("config.lua", kRecordingConfig);
    game.Write("main.lua", kRecordingMain);
    Harness h(game);
    h.runtime->PushLaunchArgs(h.runtime->L(), true);
    lua_pop(h.runtime->L(), 1);

    ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load());
    EXPECT_EQ("DidInitializeLuaLibraries, config: initializeMetadata is a function, DidLoadConfig, "
              "WillLoadConfig, DidInitializeDisplay", Join(h.record));
    EXPECT_TRUE(h.runtime->IsProperty(Kel::Runtime::kIsApplicationLoaded));
    EXPECT_FALSE(h.runtime->IsProperty(Kel::Runtime::kIsMainStarted)) << "main waits for the first frame";
    EXPECT_EQ(60, h.runtime->GetFPS());
    EXPECT_EQ(320, h.runtime->GetDisplay().GetContentWidth());
    EXPECT_TRUE(h.runtime->IsProperty(Kel::Runtime::kShowRuntimeErrorsSet));
    EXPECT_FALSE(h.runtime->IsProperty(Kel::Runtime::kShowRuntimeErrors));

    h.record.clear();
    h.runtime->BeginRunLoop();
    EXPECT_EQ("WillLoadMain, main: application is nil, initializeMetadata is nil, argument is a table, "
              "system: applicationStart, DidLoadMain", Join(h.record));
    EXPECT_TRUE(h.runtime->IsProperty(Kel::Runtime::kIsMainStarted));
    EXPECT_FALSE(h.runtime->HasLaunchFailed());
}

TEST(Launch, OnlyAnFpsOfExactlySixtySelectsSixtyFramesASecond)
{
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
        TempGame game;
        game.Write("config.lua", std::string("application = { content = { ") + c.content + " } }");
        game.Write("main.lua", "");
        Harness h(game);
        h.Start();

        EXPECT_EQ(c.fps, h.runtime->GetFPS()) << c.content;
        const Kel::LinuxTimer* timer = static_cast<const Kel::LinuxTimer*>(h.runtime->GetTimer());
        EXPECT_EQ(c.interval, timer->GetInterval()) << c.content;
        EXPECT_EQ((uint32_t)c.fps, timer->GetTicksPerSecond()) << c.content;
        EXPECT_FLOAT_EQ(1.0f / c.fps, h.runtime->GetPhysicsWorld().GetFrameInterval()) << c.content;
    }
}

TEST(Launch, MissingOrBrokenConfigurationsLaunchWithDefaults)
{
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
        TempGame game;
        if (config)
        {
            game.Write("config.lua", config);
        }
        game.Write("main.lua", "record( 'main ran, application is ' .. tostring( application ) )");
        Harness h(game);
        h.Start();

        const std::string label = config ? config : "(none)";
        EXPECT_EQ(30, h.runtime->GetFPS()) << label;
        EXPECT_EQ(0, h.runtime->GetDisplay().GetContentWidth()) << label;
        EXPECT_NE(std::string::npos, Join(h.record).find("WillLoadMain, main ran, application is nil, DidLoadMain"))
            << label << ": " << Join(h.record);
        EXPECT_EQ(0, lua_gettop(h.runtime->L())) << label;
    }
}

TEST(Launch, LaunchParametersOverrideTheContentSizeOnlyWhenBothAreGiven)
{
    struct Case { int width, height, expectedWidth, expectedHeight; };
    const Case cases[] = {
        { 320, -1, 640, 960 },
        { -1, 480, 640, 960 },
        { 0, 0, 640, 960 },
        { 320, 480, 320, 480 },
    };
    for (const Case& c : cases)
    {
        TempGame game;
        game.Write("config.lua", "application = { content = { width = 640, height = 960 } }");
        game.Write("main.lua", "");
        Harness h(game);
        Kel::Runtime::LoadParameters parameters;
        parameters.contentWidth = c.width;
        parameters.contentHeight = c.height;
        ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load(parameters));
        EXPECT_EQ(c.expectedWidth, h.runtime->GetDisplay().GetContentWidth()) << c.width << "x" << c.height;
        EXPECT_EQ(c.expectedHeight, h.runtime->GetDisplay().GetContentHeight()) << c.width << "x" << c.height;
    }
}

TEST(Launch, LaunchOptionsDecideTheAudioPlayerAndPropertyTwo)
{
    struct Case { uint32_t options; bool audio; bool property2; };
    const Case cases[] = {
        { Kel::Runtime::kDefaultLaunchOptions, true, false },
        { Kel::Runtime::kNoAudioLaunchOption, false, false },
        { Kel::Runtime::kLaunchOption1 | Kel::Runtime::kNoAudioLaunchOption, false, true },
    };
    for (const Case& c : cases)
    {
        TempGame game;
        game.Write("config.lua", "application = { content = { audioPlayFrequency = 22050, maxSources = 8 } }");
        game.Write("main.lua", "");
        {
            Harness h(game);
            Kel::Runtime::LoadParameters parameters;
            parameters.launchOptions = c.options;
            ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load(parameters));
            EXPECT_EQ(c.audio, nullptr != h.runtime->GetAudioPlayer()) << c.options;
            EXPECT_EQ(c.property2, h.runtime->IsProperty(Kel::Runtime::kLaunchOption1Property)) << c.options;
            EXPECT_EQ(22050, Kel::PlatformOpenALPlayer::GetAudioPlayFrequency());
            EXPECT_EQ(8, Kel::PlatformOpenALPlayer::GetMaxSources());
        }
        EXPECT_EQ(nullptr, Kel::PlatformOpenALPlayer::SharedInstance()) << "released at teardown";
    }
}

TEST(Launch, ABundleWithoutAnArchiveDoesNotLoad)
{
    TempGame game;
    game.Write("main.lua", "record( 'main' )");
    Harness h(game);
    h.runtime->SetProperty(Kel::Runtime::kIsPlainFiles, false);

    EXPECT_EQ(Kel::Runtime::kLoadNoArchive, h.Load());
    EXPECT_FALSE(h.runtime->IsProperty(Kel::Runtime::kIsApplicationLoaded));
    EXPECT_FALSE(h.runtime->GetDisplay().IsInitialized());
}

TEST(Launch, ABundleRunsConfigAndMainFromTheArchive)
{
    TempGame game;
    game.WriteArchive({
        { "config.lu", "application = { content = { fps = 60 } }" },
        { "main.lu", "record( 'main from the archive' ) local m = require( 'helper' ) record( m.text )" },
        { "helper.lu", "return { text = 'helper from the archive' }" },
    });
    Harness h(game);
    h.runtime->SetProperty(Kel::Runtime::kIsPlainFiles, false);
    h.Start();

    EXPECT_EQ(60, h.runtime->GetFPS());
    EXPECT_EQ("DidInitializeLuaLibraries, DidLoadConfig, WillLoadConfig, DidInitializeDisplay, WillLoadMain, "
              "main from the archive, helper from the archive, DidLoadMain", Join(h.record));
    EXPECT_FALSE(h.runtime->HasLaunchFailed());
}

// The archive reports nothing when main.lu is missing or does not compile;
// the launch must still say so.
TEST(Launch, AMainChunkThatCannotBeLoadedFailsTheLaunch)
{
    struct Case { const char* label; std::map<std::string, std::string> files; const char* error; };
    const Case cases[] = {
        { "missing", { { "config.lu", "application = {}" } }, "resource (main.lu) does not exist in archive" },
        { "syntax error", { { "main.lu", "record( 'main' " } }, "main.lu" },
    };
    for (const Case& c : cases)
    {
        TempGame game;
        game.WriteArchive(c.files);
        Harness h(game);
        h.runtime->SetProperty(Kel::Runtime::kIsPlainFiles, false);
        h.Start();

        EXPECT_TRUE(h.runtime->HasLaunchFailed()) << c.label;
        EXPECT_NE(nullptr, strstr(h.runtime->GetLaunchError(), c.error)) << c.label << ": " << h.runtime->GetLaunchError();
        EXPECT_EQ("DidLoadMain", h.record.back()) << c.label;
        EXPECT_EQ(0, lua_gettop(h.runtime->L())) << c.label << ": the error is not left on the stack";
    }
}

TEST(Launch, ARuntimeErrorInMainIsTheGamesBusinessNotALaunchFailure)
{
    TempGame game;
    game.Write("main.lua", "record( 'before' ) local t = nil; t.x = 1 record( 'after' )");
    Harness h(game);
    h.Start();

    EXPECT_FALSE(h.runtime->HasLaunchFailed());
    EXPECT_EQ("WillLoadMain, before, DidLoadMain", Join(Record(h.record.end() - 3, h.record.end())));
    EXPECT_EQ(0, lua_gettop(h.runtime->L()));
}

} // namespace
