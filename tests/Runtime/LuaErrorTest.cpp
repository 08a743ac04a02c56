// Lua errors as a game meets them: in main.lua, in listeners the engine
// calls, with the configuration's error settings; and the ways the process
// may end because of them.
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "Events/KeyEvent.h"
#include "Events/ResizeEvent.h"
#include "Runtime/LuaContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

extern "C" {
#include "lauxlib.h"
}

using namespace Kel::Test;

namespace {

// The engine log of the enclosed code (standard output), with the line ends
// of a redirected log turned back into newlines.
class LogCapture
{
public:
    // Capture of standard output starts here and ends only when Text() is called, so each
    // LogCapture must be read exactly once before the next one is made; the tests that ignore the
    // log still call Text() for that reason.
    LogCapture() { testing::internal::CaptureStdout(); }
    std::string Text()
    {
        std::string text = testing::internal::GetCapturedStdout();
        // Each carriage return becomes a newline of its own, so "a\r\nb" turns into "a\n\nb"; the
        // searches below only look for substrings and do not depend on the exact count of blank
        // lines.
        std::replace(text.begin(), text.end(), '\r', '\n');
        return text;
    }
};

// Keeps, in record order, the entries that start with prefix, and returns them with the prefix cut
// off. For example, {"E:boom", "T:x", "after"} with "E:" gives {"boom"}. With "after", an entry
// equal to "after" gives an empty string, which still counts.
std::vector<std::string> Matching(const Record& record, const std::string& prefix)
{
    std::vector<std::string> result;
    for (const std::string& s : record)
    {
        if (s.compare(0, prefix.size(), prefix) == 0)
        {
            result.push_back(s.substr(prefix.size()));
        }
    }
    return result;
}

const char kReportErrors[] = R"(
    Runtime:addEventListener("unhandledError", function(e)
        record("E:" .. e.errorMessage)
        record("T:" .. e.stackTrace)
        return HANDLED
    end)
)";

TEST(LuaErrors, ErrorInMainIsLoggedDispatchedOnceAndAlerted)
{
    HeadlessGame h;
    h.Write("main.lua", std::string(kReportErrors) +
        "record('before')\n"
        "local t = nil\n"
        "t.field = 1\n"
        "record('after')\n");
    LogCapture log;
    // The error stops the main chunk, so 'after' is never recorded, but Start still returns.
    h.Start();
    std::string text = log.Text();

    auto messages = Matching(h.Recorded(), "E:");
    ASSERT_EQ(1u, messages.size()) << Join(h.Recorded());
    EXPECT_NE(std::string::npos, messages[0].find("main.lua:9: attempt to index local 't' (a nil value)")) << messages[0];
    auto traces = Matching(h.Recorded(), "T:");
    ASSERT_EQ(1u, traces.size());
    // The trace starts with a newline and never with the message, so the log line below can join
    // message and trace with nothing between them.
    EXPECT_EQ(0u, traces[0].find("\nstack traceback:\n")) << traces[0];
    EXPECT_NE(std::string::npos, traces[0].find("main.lua:9")) << traces[0];
    EXPECT_EQ(0u, Matching(h.Recorded(), "after").size());

    // The log line, the message and the trace must agree exactly: the same message text is checked
    // in the dispatched event and in the log.
    EXPECT_NE(std::string::npos, text.find("ERROR: Runtime error: " + messages[0] + "\nstack traceback:\n")) << text;
    EXPECT_EQ(1, h.Platform().GetErrorNotificationCount());
    // Once Start has returned, the platform's runtime depth must be back at zero, even though the
    // error left the main chunk early.
    EXPECT_EQ(0, h.Platform().GetRuntimeDepth());
}

// An error value that is no string (error({}), error(nil), error(print)) is
// an error all the same: wherever the engine catches it (the main chunk, a
// Runtime listener, a timer, an object's listener) it is logged, dispatched
// as unhandledError with Lua's description of the value, and alerted.
TEST(LuaErrors, ErrorValuesThatAreNoStringAreReportedLikeAnyOther)
{
    const struct { const char* value; const char* type; } cases[] = {
        { "{}", "table" }, { "nil", "nil" }, { "print", "function" }, { "true", "boolean" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        HeadlessGame h;
        // main.lua holds four places that raise the same value. The enterFrame listener raises on
        // frame 1 only, the timer raises after 40 ms, and the finalize listener raises while
        // removeSelf runs inside main. The main chunk itself raises on its last line, after the
        // other three listeners are already registered.
        h.Write("main.lua", std::string(kReportErrors) + "local value = " + c.value + R"(
            Runtime:addEventListener("enterFrame", function(e) if e.frame == 1 then error(value) end end)
            timer.performWithDelay(40, function() error(value) end)
            local r = display.newRect(0, 0, 10, 10)
            r:addEventListener("finalize", function() error(value) end)
            r:removeSelf()
            error(value)
        )");
        LogCapture log;
        h.Start();
        // Three frames are enough for both the frame-1 listener and the 40 ms timer to run; the
        // four expected reports confirm it.
        h.RunFrames(3);
        const std::string text = log.Text();
        // All four messages must be exactly this text, with no location prefix, because Lua
        // attaches no position to a value that is not a string.
        const std::string described = std::string("(error object is a ") + c.type + " value)";

        // main (line 13), the frame listener (8), the timer (9), the
        // object's finalize listener (11): each once.
        const auto messages = Matching(h.Recorded(), "E:");
        EXPECT_EQ(4u, messages.size()) << Join(h.Recorded());
        for (const std::string& m : messages)
        {
            EXPECT_EQ(described, m);
        }
        const auto traces = Matching(h.Recorded(), "T:");
        ASSERT_EQ(4u, traces.size());
        // Each of the four raising lines must appear in exactly one trace, so no place is reported
        // twice and none is missed.
        for (const char* line : { "main.lua:13:", "main.lua:8:", "main.lua:9:", "main.lua:11:" })
        {
            EXPECT_EQ(1, std::count_if(traces.begin(), traces.end(), [&](const std::string& t) {
                          return 0 == t.find("\nstack traceback:\n") && std::string::npos != t.find(line);
                      })) << line << "\n" << Join(traces);
        }
        EXPECT_EQ(4u, Count(text, "ERROR: Runtime error: " + described + "\nstack traceback:\n")) << text;
        EXPECT_EQ(4, h.Platform().GetErrorNotificationCount());
        // After four caught errors nothing may be left on the Lua stack.
        EXPECT_EQ(0, lua_gettop(h.Runtime().L()));
    }
}

// The same through the player, as a game's author meets it: the log line,
// the unhandledError event, and with exitOnError the failure status.
TEST(LuaErrors, ErrorValuesThatAreNoStringInThePlayer)
{
    const struct { const char* value; const char* type; } cases[] = {
        { "{}", "table" }, { "nil", "nil" }, { "print", "function" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        GameFolder game;
        game.Write("main.lua", std::string("local value = ") + c.value + R"(
            Runtime:addEventListener("unhandledError", function(e) print("HEARD<" .. e.errorMessage .. ">") end)
            Runtime:addEventListener("enterFrame", function(e)
                if e.frame == 1 then error(value) end
                if e.frame == 3 then print("RUNS ON") end
            end)
            error(value)
        )");
        const std::string described = std::string("(error object is a ") + c.type + " value)";
        // The runtime-error alert shows for it as for any error, and ends the
        // run still showing.
        const RunResult alerted = RunZolvin("--headless --frames 5 " + game.Path());
        EXPECT_EQ(1, alerted.status) << alerted.output;
        EXPECT_EQ(1u, Count(alerted.output, "HEARD<" + described + ">")) << alerted.output;
        EXPECT_NE(std::string::npos, alerted.output.find("alert shown")) << alerted.output;

        // Writing config.lua again replaces the whole file. With the alert turned off the run goes
        // on: the main chunk's error and the frame-1 error are each logged and heard (two of
        // each), frame 3 prints, and the status is 0.
        game.Write("config.lua", "application = { showRuntimeErrors = false }\n");
        const RunResult r = RunZolvin("--headless --frames 5 " + game.Path());
        EXPECT_EQ(0, r.status) << r.output;
        EXPECT_EQ(2u, Count(r.output, "ERROR: Runtime error: " + described)) << r.output;
        EXPECT_EQ(2u, Count(r.output, "HEARD<" + described + ">")) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("RUNS ON")) << r.output;

        // exitOnError ends the run at the first error. It still comes after the log line and the
        // unhandledError listener, so both are seen, but frame 3 never runs.
        game.Write("config.lua", "application = { content = { exitOnError = true } }\n");
        const RunResult exits = RunZolvin("--headless --frames 5 " + game.Path());
        EXPECT_EQ(1, exits.status) << exits.output;
        EXPECT_NE(std::string::npos, exits.output.find("ERROR: Runtime error: " + described)) << exits.output;
        EXPECT_NE(std::string::npos, exits.output.find("HEARD<" + described + ">")) << exits.output;
        EXPECT_NE(std::string::npos, exits.output.find("Exiting Application due to trapped Lua script error.")) << exits.output;
        EXPECT_EQ(std::string::npos, exits.output.find("RUNS ON")) << exits.output;
    }
}

TEST(LuaErrors, AGameWithoutDebugTracebackStillHearsOfItsErrors)
{
    HeadlessGame h;
    // Setting debug to nil before the snippet shifts no reported lines that matter here. The
    // message must still arrive, with no trace text, and the log line then ends right after the
    // message.
    h.Write("main.lua", "debug = nil\n" + std::string(kReportErrors) + "error('no trace')\n");
    LogCapture log;
    h.Start();
    std::string text = log.Text();
    auto messages = Matching(h.Recorded(), "E:");
    ASSERT_EQ(1u, messages.size()) << Join(h.Recorded());
    EXPECT_NE(std::string::npos, messages[0].find("no trace"));
    EXPECT_EQ("", Join(Matching(h.Recorded(), "T:")));
    EXPECT_NE(std::string::npos, text.find("ERROR: Runtime error: " + messages[0] + "\n"));
}

TEST(LuaErrors, ErrorInAnArchivedMainIsReportedToo)
{
    HeadlessGame h;
    h.WriteArchive({ { "main.lu", std::string(kReportErrors) + "error('from the archive')\n" } });
    // With plain files turned off, the runtime reads main from the archive. A script error there
    // is reported like any other and does not count as a failed launch.
    h.Runtime().SetProperty(Kel::Runtime::kIsPlainFiles, false);
    LogCapture log;
    h.Start();
    std::string text = log.Text();
    auto messages = Matching(h.Recorded(), "E:");
    ASSERT_EQ(1u, messages.size()) << Join(h.Recorded());
    EXPECT_NE(std::string::npos, messages[0].find("from the archive"));
    EXPECT_NE(std::string::npos, text.find("ERROR: Runtime error: " + messages[0]));
    EXPECT_FALSE(h.Runtime().HasLaunchFailed());
}

TEST(LuaErrors, OnlyABooleanTrueFromAListenerSuppressesTheAlert)
{
    // The unhandledError listener returns HANDLED. Only the boolean true hides the alert, while 1
    // (true in Lua) and nil both leave one alert. The log line is written in every case.
    const struct { const char* handled; int alerts; } cases[] = {
        { "true", 0 },
        { "1", 1 },      // a true value, but not the boolean
        { "nil", 1 },
    };
    for (const auto& c : cases)
    {
        HeadlessGame h;
        h.Write("main.lua", std::string("HANDLED = ") + c.handled + "\n" + kReportErrors + "error('boom')\n");
        LogCapture log;
        h.Start();
        std::string text = log.Text();
        EXPECT_EQ(c.alerts, h.Platform().GetErrorNotificationCount()) << c.handled;
        EXPECT_NE(std::string::npos, text.find("ERROR: Runtime error: ")) << c.handled; // always logged
    }
}

TEST(LuaErrors, ConfiguredShowRuntimeErrorsDecidesTheAlert)
{
    const struct { const char* config; int alerts; } cases[] = {
        { "application = { showRuntimeErrors = false }", 0 },
        { "application = { showRuntimeErrors = true }", 1 },
        { "application = {}", 1 }, // the game's own code has line numbers
    };
    for (const auto& c : cases)
    {
        HeadlessGame h;
        h.Write("config.lua", c.config);
        h.Write("main.lua", "local n = nil + 1\n");
        LogCapture log;
        h.Start();
        log.Text();
        EXPECT_EQ(c.alerts, h.Platform().GetErrorNotificationCount()) << c.config;
    }
}

TEST(LuaErrors, AFailingListenerEndsThatDispatchButNotTheGame)
{
    HeadlessGame h;
    // HANDLED = true keeps alerts out of the way. On frame 1 the first listener raises, and that
    // ends the frame-1 dispatch before the second listener's turn. Frames 0 and 2 call both
    // listeners.
    h.Write("main.lua", std::string("HANDLED = true\n") + kReportErrors + R"(
        Runtime:addEventListener("enterFrame", function(e)
            record("F:first " .. e.frame)
            if e.frame == 1 then error("bad frame") end
        end)
        Runtime:addEventListener("enterFrame", function(e) record("F:second " .. e.frame) end)
    )");
    LogCapture log;
    h.Start();
    h.RunFrames(2);
    log.Text();
    EXPECT_EQ("first 0, second 0, first 1, first 2, second 2", Join(Matching(h.Recorded(), "F:")));
    auto messages = Matching(h.Recorded(), "E:");
    ASSERT_EQ(1u, messages.size());
    EXPECT_NE(std::string::npos, messages[0].find("bad frame"));
    // Leaving a dispatch early must still leave the Lua stack empty.
    EXPECT_EQ(0, lua_gettop(h.Runtime().L()));
}

TEST(LuaErrors, AnErrorInsideTheErrorListenerIsOnlyLogged)
{
    HeadlessGame h;
    // The error listener itself raises. It must not be called again for its own error: that second
    // error is only logged, so a single E: entry is recorded.
    h.Write("main.lua", R"(
        Runtime:addEventListener("unhandledError", function(e)
            record("E:" .. e.errorMessage)
            error("listener broke")
        end)
        error("first")
    )");
    LogCapture log;
    h.Start();
    std::string text = log.Text();
    EXPECT_EQ(1u, Matching(h.Recorded(), "E:").size());
    EXPECT_NE(std::string::npos, text.find("listener broke"));
    EXPECT_NE(std::string::npos, text.find("ERROR: Preventing recursive custom error handler call! "
                                           "Errors in error handle will not be handled by itself.\n"));
    // The busy flag that guards against this recursion must be cleared once handling is over.
    EXPECT_FALSE(h.Runtime().IsErrorHandlerBusy());
}

TEST(LuaErrors, AGameThatReplacesRuntimeGetsAReportedError)
{
    // Global Runtime is replaced by values that cannot dispatch: a number, nil, a string, and a
    // table whose every field lookup raises 'no fields'.
    for (const char* value : { "5", "nil", "'text'", "setmetatable({}, { __index = function() error('no fields') end })" })
    {
        HeadlessGame h;
        h.Write("main.lua", std::string("Runtime = ") + value + "\n");
        LogCapture log;
        h.Start();
        // The deliveries from the engine (frame, resize, key) must each fail into a reported error
        // rather than leave the stack or runtime depth out of balance.
        h.RunFrames(1); // enterFrame and lateUpdate
        h.Runtime().DispatchEvent(Kel::ResizeEvent());
        Kel::KeyEvent key(nullptr, Kel::KeyEvent::kDown, "a", 0, false, false, false, false);
        h.Runtime().DispatchEvent(key);
        std::string text = log.Text();

        // A key event that no listener could answer keeps a false result.
        EXPECT_FALSE(key.GetResult()) << value;
        EXPECT_EQ(0, lua_gettop(h.Runtime().L())) << value;
        EXPECT_EQ(0, h.Platform().GetRuntimeDepth()) << value;
        EXPECT_NE(std::string::npos, text.find("ERROR: Runtime error: ")) << value << text;
        // Either wording is accepted, depending on whether the failure comes from delivering the
        // event or from the raising lookup.
        bool reported = std::string::npos != text.find("the 'resize' event cannot be delivered")
                     || std::string::npos != text.find("no fields");
        EXPECT_TRUE(reported) << value << text;
    }
}

TEST(LuaErrors, ExitOnErrorEndsTheProcessWithAFailureStatus)
{
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log goes to standard output
            HeadlessGame h;
            h.Write("config.lua", "application = { content = { exitOnError = true } }\n");
            h.Write("main.lua", "HANDLED = true\n" + std::string(kReportErrors) + "error('fatal')\n");
            h.Start();
            exit(0); // not reached
        },
        testing::ExitedWithCode(1), "fatal(.|\n)*Exiting Application due to trapped Lua script error\\.");
}

TEST(LuaErrors, PanicHandlerEndsTheProcessWithAFailureStatus)
{
    EXPECT_EXIT(
        {
            lua_State* L = luaL_newstate();
            lua_atpanic(L, Kel::LuaContext::PanicHandler);
            lua_pushstring(L, "unprotected");
            lua_error(L);
            exit(0);
        },
        testing::ExitedWithCode(1), "unprotected\nExiting Application due to trapped Lua script error\\.");
}

TEST(LuaErrors, NativeModulesAreNotLoadedFromTheCurrentDirectory)
{
    HeadlessGame h;
    h.Write("main.lua", "record('C:' .. package.cpath) record('P:' .. package.path)\n");
    h.Start();
    auto cpath = Matching(h.Recorded(), "C:");
    ASSERT_EQ(1u, cpath.size());
    // The game's native-module search path must not include the working directory, and neither may
    // the LUA_CPATH variable in the environment.
    EXPECT_EQ(std::string::npos, cpath[0].find("./?.so")) << cpath[0];
    EXPECT_EQ(std::string::npos, std::string(getenv("LUA_CPATH")).find("./"));
    // Every entry lies in the game's own folders (the plugins folder first).
    EXPECT_EQ(0u, Matching(h.Recorded(), "P:").at(0).find(h.Path() + "/zolvin-plugins/?.lua;" + h.Path() + "/?.lua;"))
        << Matching(h.Recorded(), "P:").at(0);
}

TEST(LuaErrors, WithoutTheParserDofileLogsAndAnswersNothing)
{
    HeadlessGame h;
    // select('#', ...) counts returned values. dofile gives none because the parser is missing,
    // while loadstring still returns one value, so the record reads "0 1".
    h.Write("main.lua", "record('N:' .. select('#', dofile('x.lua')) .. ' ' .. select('#', loadstring('return 1')))\n");
    LogCapture log;
    h.Start();
    std::string text = log.Text();
    EXPECT_EQ("0 1", Join(Matching(h.Recorded(), "N:")));
    EXPECT_NE(std::string::npos, text.find("Error: dofile() is not available because the parser is not loaded"));
}

} // namespace
