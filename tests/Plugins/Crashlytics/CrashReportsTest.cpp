// plugin.firebaseCrashlytics: what a game's calls and its Lua errors leave
// with the crash-reporting client (a scripted one, in the game's process),
// and the report files the player's own client writes, also when the
// process dies of a fatal signal.
#include "plugins/crashlytics/MCrashReportingClient.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "ZolvinPlugin.h"

#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Plugins/PluginTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// The plugin's open function, linked into the test binary and handed to PreloadLinkedPlugin in
// Game, so that `require 'plugin.firebaseCrashlytics'` finds it without a plugin file on disk.
extern "C" int luaopen_plugin_firebaseCrashlytics(lua_State* L);

namespace {

using Kel::Test::Output;

using Kel::Test::Contains;
using Kel::Test::GameFolder;
using Kel::Test::HeadlessGame;
using Zolvin::MCrashReportingClient;

// Records what the bridge asks; the main queue runs when the test says.
class ScriptedClient : public MCrashReportingClient
{
public:
    // Each RecordExceptionModel call is kept as received, so a test can check the name, the reason
    // and each frame that the bridge passed.
    struct Model
    {
        std::string name, reason;
        std::vector<StackFrame> frames;
    };

    // This turns true after the first ConfigureDefaultApp, so a bridge that asks before
    // configuring sees the app as already set up from then on.
    bool HasDefaultApp() const override { return configurations > 0; }
    void ConfigureDefaultApp() override { ++configurations; }
    // Work is only stored here; nothing posted runs until the test calls RunQueue, so state can be
    // checked both before and after the queued work.
    void PostToMainQueue(std::function<void()> f) override { queued.push_back(std::move(f)); }
    // This fixed identifier comes back as the error domain, as in "com.example.game 7 plain".
    std::string BundleIdentifier() const override { return "com.example.game"; }
    void Log(const std::string& message) override { log.push_back(message); }
    void SetUserIdentifier(const std::string& identifier) override { user = identifier; }
    void SetCustomValue(const std::string& key, const std::string& value) override { keys[key] = value; }
    // Numbers are kept as std::to_string text, so setIntValue( 'coins', 2.5 ) is stored as
    // "2.500000", not truncated to an integer.
    void SetCustomValue(const std::string& key, double value) override { keys[key] = std::to_string(value); }
    void RecordError(const std::string& domain, long code, const std::string& description) override
    {
        // Each error is flattened to "domain code description"; recordError( 'plain', 7.9 )
        // arrives here with code 7.
        errors.push_back(domain + " " + std::to_string(code) + " " + description);
    }
    void RecordExceptionModel(const std::string& name, const std::string& reason,
                              const std::vector<StackFrame>& stackTrace) override
    {
        models.push_back({ name, reason, stackTrace });
    }

    void RunQueue()
    {
        // The queue is moved out before running, so any call posted while it runs goes into
        // `queued` and waits for the next RunQueue instead of growing the vector being looped
        // over.
        auto calls = std::move(queued);
        for (auto& f : calls)
        {
            f();
        }
    }

    int configurations = 0;
    std::vector<std::function<void()>> queued;
    std::vector<std::string> log, errors;
    std::string user;
    std::map<std::string, std::string> keys;
    std::vector<Model> models;
};

class CrashReports : public ::testing::Test
{
protected:
    // Every test starts with fClient as the process-wide client.
    void SetUp() override { MCrashReportingClient::Install(&fClient); }
    void TearDown() override
    {
        // The error handler that init installs outlives its game, as the closed-state test shows,
        // so it is cleared before the client is uninstalled.
        ZolvinLuaSetErrorHandler(nullptr);
        MCrashReportingClient::Install(nullptr);
    }

    // A game whose main.lua is given, with the plugin found by require.
    std::unique_ptr<HeadlessGame> Game(const std::string& main)
    {
        // The game is only prepared; each test calls Start itself, after any log capture is in
        // place.
        std::unique_ptr<HeadlessGame> g(new HeadlessGame());
        KelTest::PreloadLinkedPlugin(*g, "plugin.firebaseCrashlytics", luaopen_plugin_firebaseCrashlytics);
        g->Write("main.lua", main);
        return g;
    }

    ScriptedClient fClient;
};

TEST_F(CrashReports, AListenersErrorAfterInitIsReportedOnceRecordedAndSentToTheGame)
{
    auto g = Game("crash = require 'plugin.firebaseCrashlytics'\n"
                  "crash.init( function( e ) heard = e.name .. '|' .. e.type .. '|' .. e.error end )\n"
                  "Runtime:addEventListener( 'enterFrame', function()\n"
                  "    foo()\n"
                  "end )\n");
    Kel::Test::LogCapture capture;
    // Start runs the first frame, whose enterFrame listener calls the undefined foo.
    ASSERT_TRUE(g->Start()); // its first frame fails once
    const std::string log = capture.Take();
    // The engine's own report stays, once.
    EXPECT_EQ(1u, Kel::Test::Count(log, "ERROR: Runtime error")) << log;

    const std::string heard = g->Eval("heard");
    // A find result of 0 means `heard` begins with the event's name and type,
    // "firebaseCrashlytics|error|".
    EXPECT_EQ(0u, heard.find("firebaseCrashlytics|error|")) << heard;
    EXPECT_TRUE(Contains(heard, "main.lua:4: attempt to call global 'foo' (a nil value)")) << heard;

    ASSERT_FALSE(fClient.models.empty());
    const ScriptedClient::Model& m = fClient.models.front();
    EXPECT_EQ("main.lua", m.name);
    // The message is split at "main.lua:4:", so the reason keeps its leading space.
    EXPECT_EQ(" attempt to call global 'foo' (a nil value)", m.reason);
    // The single frame comes from the message itself: the symbol is the quoted global name, and
    // the file and line come from its prefix.
    ASSERT_EQ(1u, m.frames.size());
    EXPECT_EQ("foo", m.frames[0].symbol);
    EXPECT_EQ("main.lua", m.frames[0].file);
    EXPECT_EQ(4, m.frames[0].line);

    // init configured the client later, on the main queue, once.
    EXPECT_EQ(0, fClient.configurations);
    fClient.RunQueue();
    // A second init followed by another queue run must still leave exactly one configuration.
    g->Run("crash.init()");
    fClient.RunQueue();
    EXPECT_EQ(1, fClient.configurations);
}

TEST_F(CrashReports, ErrorMessagesAreSplitIntoFileLineReasonAndSymbol)
{
    auto g = Game("crash = require 'plugin.firebaseCrashlytics'\ncrash.init()\n");
    ASSERT_TRUE(g->Start());
    // This is the handler that init installed for the process; the test calls it directly with
    // each error value.
    lua_CFunction handler = ZolvinLuaGetErrorHandler();
    ASSERT_NE(nullptr, handler);
    struct Case
    {
        const char* chunk; // pushes the error value
        const char* name;
        const char* reason;
        const char* symbol;
        long line;
    };
    const Case cases[] = {
        { "return 'main.lua:12: attempt to call global \\'foo\\' (a nil value)'", "main.lua",
          " attempt to call global 'foo' (a nil value)", "foo", 12 },
        { "return '/a/b/scene.lua:7: bad'", "scene.lua", " bad", "", 7 },
        { "return 'a plain message'", "a plain message", "", "", 0 },
        // Not a string: described, never a crash.
        { "return {}", "(error object is a table value)", "", "", 0 },
        { "return nil", "(error object is a nil value)", "", "", 0 },
    };
    lua_State* L = g->L();
    for (const Case& c : cases)
    {
        fClient.models.clear();
        const int top = lua_gettop(L);
        // The handler goes below the error value, which the loaded chunk returns, so lua_pcall
        // calls it with that value as its only argument.
        lua_pushcfunction(L, handler);
        ASSERT_EQ(0, luaL_loadstring(L, c.chunk));
        lua_call(L, 0, 1);
        // The handler must not raise for any value, tables and nil included, and it must return
        // false.
        ASSERT_EQ(0, lua_pcall(L, 1, 1, 0)) << c.chunk;
        EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1)) << c.chunk;
        // The stack is restored to its height from before the case, so the next case starts from
        // the same stack.
        lua_settop(L, top);
        ASSERT_EQ(1u, fClient.models.size()) << c.chunk;
        const ScriptedClient::Model& m = fClient.models.front();
        EXPECT_EQ(c.name, m.name) << c.chunk;
        EXPECT_EQ(c.reason, m.reason) << c.chunk;
        ASSERT_EQ(1u, m.frames.size());
        EXPECT_EQ(c.symbol, m.frames[0].symbol) << c.chunk;
        EXPECT_EQ(c.line, m.frames[0].line) << c.chunk;
    }
}

TEST_F(CrashReports, CallsReachTheClientAsTheGameGaveThem)
{
    auto g = Game("crash = require 'plugin.firebaseCrashlytics'\n");
    ASSERT_TRUE(g->Start());
    // Numbers are passed where text is expected, fractional codes and line numbers are used,
    // methodName is given as a number, and one frame has no line.
    g->Run("crash.addLog( 1234567 ); crash.addLog( 'loaded' )\n"
           "crash.setUserIdentifier( 42 )\n"
           "crash.setStringValue( 'level', 'castle' )\n"
           "crash.setBoolValue( 'flag', true ); crash.setIntValue( 'coins', 2.5 )\n"
           "crash.setUserName( 'x' ); crash.setUserEmail( 'y' )\n"
           "crash.recordError( 'plain', 7.9 )\n"
           "crash.recordError( 'with frames', 3, { { methodName = 'update', fileName = 'game.lua', lineNumber = 10.7 },"
           " { methodName = 5, fileName = 'main.lua' } } )\n"
           "crash.recordError( 'no frames', 1, {} )\n");
    // The number 1234567 reaches the log as the text "1.23457e+06".
    EXPECT_EQ((std::vector<std::string>{ "1.23457e+06", "loaded" }), fClient.log);
    EXPECT_EQ("42", fClient.user);
    EXPECT_EQ("castle", fClient.keys["level"]);
    EXPECT_EQ(std::to_string(0.0), fClient.keys["flag"]);
    EXPECT_EQ(std::to_string(2.5), fClient.keys["coins"]);
    // Only the call with no frames table counts as a plain error; the call whose frames table is
    // empty is recorded neither here nor as a model.
    EXPECT_EQ((std::vector<std::string>{ "com.example.game 7 plain" }), fClient.errors);
    ASSERT_EQ(1u, fClient.models.size()); // an empty frames table records nothing
    const ScriptedClient::Model& m = fClient.models.front();
    // When frames are given, the error becomes an exception model whose name is the first frame's
    // file.
    EXPECT_EQ("game.lua", m.name);
    EXPECT_EQ("com.example.game/ /with frames", m.reason);
    ASSERT_EQ(2u, m.frames.size());
    EXPECT_EQ("update", m.frames[0].symbol);
    // A lineNumber of 10.7 arrives as 10; the second frame has no lineNumber, so it gets 0, and
    // its numeric methodName becomes "5".
    EXPECT_EQ(10, m.frames[0].line);
    EXPECT_EQ("5", m.frames[1].symbol);
    EXPECT_EQ(0, m.frames[1].line);

    // Values that are no text are refused with a warning, nothing else.
    std::string log;
    // Try returns an empty string, so none of these calls raised; each one only warns, and the log
    // keeps its two earlier lines.
    EXPECT_EQ("", g->Try("crash.addLog( nil ); crash.setStringValue( {}, 'v' ); crash.recordError( false, 1 )", &log));
    EXPECT_EQ(3u, Kel::Test::Count(log, "WARNING: ")) << log;
    EXPECT_EQ(2u, fClient.log.size());
}

TEST_F(CrashReports, AListenerWhoseStateClosedIsDroppedAndErrorsAreStillRecorded)
{
    {
        // The first game lives only in this block, so its listener goes with it when it is
        // destroyed.
        auto g = Game("crash = require 'plugin.firebaseCrashlytics'\n"
                      "crash.init( 'ignored', { firebaseCrashlytics = function() heard = true end } )\n");
        ASSERT_TRUE(g->Start());
    }
    // A later game that never called init: the handler is still the
    // process's, its listener went with the first game.
    auto g = Game("Runtime:addEventListener( 'enterFrame', function() error( 'later' ) end )\n");
    ASSERT_TRUE(g->Start());
    g->RunFrames(1);
    ASSERT_FALSE(fClient.models.empty());
    EXPECT_EQ(" later", fClient.models.front().reason);
    // The listener from the closed game never ran, because `heard` is unset in this game.
    EXPECT_EQ("nil", g->Eval("heard"));
}

// The player's own client ------------------------------------------------------

struct PlayerRun
{
    std::string output;
    int status = -1; // the shell's: 128 + the signal for a process killed by one
};

PlayerRun RunPlayer(const GameFolder& data, const GameFolder& game, const std::string& options)
{
    PlayerRun run;
    // The player runs in a shell with XDG_DATA_HOME pointed at the data folder, so its report
    // files land there. Stderr is merged into the output, and "exit=$?" is echoed last so that the
    // status survives the capture.
    run.output = Output("env XDG_DATA_HOME=" + data.Path() + " timeout 120 " KEL_ZOLVIN " --headless " + options + " "
                        + game.Path() + " 2>&1; echo \"exit=$?\"");
    // The last "exit=" is taken, so the same text in the game's own output is not read; the + 5
    // skips "exit=". The status stays -1 if the echo is missing.
    const size_t at = run.output.rfind("exit=");
    if (at != std::string::npos)
    {
        run.status = atoi(run.output.c_str() + at + 5);
    }
    return run;
}

// The report files of the only game's home under the data folder.
std::vector<std::string> Reports(const GameFolder& data, const std::string& prefix)
{
    std::vector<std::string> found;
    const std::string zolvin = data.Path() + "/zolvin";
    DIR* homes = opendir(zolvin.c_str());
    // Each entry under "zolvin" is tried as a game home, "." and ".." included; any entry whose
    // CrashReports folder cannot be opened adds nothing.
    while (dirent* home = homes ? readdir(homes) : nullptr)
    {
        const std::string folder = zolvin + "/" + home->d_name + "/Library/Application Support/CrashReports";
        DIR* reports = opendir(folder.c_str());
        while (dirent* report = reports ? readdir(reports) : nullptr)
        {
            // Only names that start with the prefix are read, so "fatal-", "pending-" and
            // "exception-" reports are told apart by name.
            if (0 == std::string(report->d_name).compare(0, prefix.size(), prefix))
            {
                std::ifstream file(folder + "/" + report->d_name);
                std::stringstream text;
                text << file.rdbuf();
                found.push_back(text.str());
            }
        }
        if (reports)
        {
            closedir(reports);
        }
    }
    if (homes)
    {
        closedir(homes);
    }
    return found;
}

// Every test using this script sets a key, a user and two log lines before its delayed trigger, so
// each report can be checked for them.
const char kReportingGame[] =
    "crash = require 'plugin.firebaseCrashlytics'\n"
    "crash.init()\n"
    "crash.setStringValue( 'level', 'castle' )\n"
    "crash.setUserIdentifier( 'player-7' )\n"
    "crash.addLog( 1234567 )\n"
    "crash.addLog( 'about to fall' )\n";

TEST(CrashReportFiles, SendCrashEndsThePlayerBySIGILLWithAFatalReport)
{
    GameFolder data, game;
    // The 50 ms delay lets main.lua finish, so every value is set before the crash.
    game.Write("main.lua", std::string(kReportingGame) + "timer.performWithDelay( 50, function() crash.sendCrash() end )\n");
    const PlayerRun run = RunPlayer(data, game, "--frames 30");
    // The shell reports 128 plus the signal number, so this means the player died of SIGILL and
    // did not exit normally.
    EXPECT_EQ(128 + SIGILL, run.status) << run.output;
    const std::vector<std::string> fatal = Reports(data, "fatal-");
    ASSERT_EQ(1u, fatal.size()) << run.output;
    const std::string& report = fatal.front();
    for (const char* part : { "signal: SIGILL", "user: player-7", "level = castle", "  1.23457e+06\n",
                              "  about to fall\n", "sendCrash" })
    {
        EXPECT_TRUE(Contains(report, part)) << part << "\n" << report;
    }
    // No pending report is left behind once the fatal one is written.
    EXPECT_TRUE(Reports(data, "pending-").empty());
}

TEST(CrashReportFiles, ANativeFaultInAPluginLeavesAFatalReport)
{
    GameFolder data, game;
    game.Write("main.lua", std::string(kReportingGame)
                               + "timer.performWithDelay( 50, function() require( 'plugin.fault' ).fault( 0 ) end )\n");
    std::filesystem::create_directories(game.Path() + "/plugins");
    // The fault plugin is copied under the plugins folder with the file name that `require(
    // 'plugin.fault' )` looks for.
    std::filesystem::copy_file(KEL_PLUGIN_FAULT, game.Path() + "/plugins/Zolvin_plugin_fault.so");
    const PlayerRun run = RunPlayer(data, game, "--frames 30");
    EXPECT_EQ(128 + SIGSEGV, run.status) << run.output;
    const std::vector<std::string> fatal = Reports(data, "fatal-");
    ASSERT_EQ(1u, fatal.size()) << run.output;
    EXPECT_TRUE(Contains(fatal.front(), "signal: SIGSEGV")) << fatal.front();
    EXPECT_TRUE(Contains(fatal.front(), "level = castle")) << fatal.front();
}

TEST(CrashReportFiles, ExitOnErrorStillEndsTheRunWithAReportedError)
{
    GameFolder data, game;
    game.Write("config.lua", "application = { content = { exitOnError = true } }\n");
    game.Write("main.lua", std::string(kReportingGame)
                               + "crash.init( function( e ) print( 'heard: ' .. e.error ) end )\n"
                                 "timer.performWithDelay( 50, function() local t = nil; t.x = 1 end )\n");
    const PlayerRun run = RunPlayer(data, game, "--frames 30");
    // With exitOnError the run ends with status 1 rather than a signal, after the engine reports
    // the error once and the listener hears it.
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(1u, Kel::Test::Count(run.output, "ERROR: Runtime error")) << run.output;
    EXPECT_TRUE(Contains(run.output, "heard: ")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Exiting Application due to trapped Lua script error.")) << run.output;
    // The error was recorded as an exception model, with the log lines.
    const std::vector<std::string> models = Reports(data, "exception-");
    ASSERT_EQ(1u, models.size()) << run.output;
    EXPECT_TRUE(Contains(models.front(), "name: main.lua")) << models.front();
    EXPECT_TRUE(Contains(models.front(), "about to fall")) << models.front();
    EXPECT_TRUE(Reports(data, "fatal-").empty());
}

} // namespace
