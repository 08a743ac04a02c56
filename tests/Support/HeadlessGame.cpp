/*
 * Implements HeadlessGame, a game run by the real engine over a GameFolder on a TestPlatform, with
 * or without an off-screen GL display, along with the pixel, log and Lua helpers that tests use
 * around it. MakeRuntime builds the platform, the engine and the delegate. OpenDisplay and Load
 * come after it, and fValid tells whether the last load succeeded. Before any test hook runs, the
 * delegate records each launch step into fRecord and installs record() and the expectation helpers
 * in Lua. Every Lua helper restores the stack height it found, and those given a log run inside a
 * LogCapture. Destroy deletes the engine and clears every pointer into it, so later calls find no
 * Lua state.
 */
#include "HeadlessGame.h"

#include "CaptureStdout.h"
#include "GLTestPrograms.h"
#include "LuaExpectations.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Scene/Scene.h"
#include "Display/Objects/StageObject.h"
#include "Engine/Engine.h"
#include "Core/Log.h"
#include "Lua/LuaProxy.h"
#include "Platform/OffscreenGPUSurface.h"
#include "Platform/PlatformSurface.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel
{
namespace Test
{

namespace
{

// Chunks run for a test read "test.lua:<line>: " in their messages.
const char kChunkName[] = "@test.lua";

// Only a size: the parent an off-screen surface copies its size from.
class SizeSurface : public PlatformSurface
{
public:
    SizeSurface(int width, int height) : fWidth(width), fHeight(height) {}
    void SetCurrent() override {}
    void Flush() override {}
    int Width() const override { return fWidth; }
    int Height() const override { return fHeight; }

private:
    int fWidth;
    int fHeight;
};

int RecordFromLua(lua_State* L)
{
    // Upvalue 1 is the Record pointer pushed in DidInitializeLuaLibraries. luaL_checkstring raises
    // a Lua error for anything but a string or a number, and the function returns no values to
    // Lua.
    Record* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
    record->push_back(luaL_checkstring(L, 1));
    return 0;
}

// Runs a chunk named name; 0 or the status, with the results (or the error
// message) left on the stack.
int Execute(lua_State* L, const std::string& chunk, const char* name, int results)
{
    // luaL_loadbuffer takes the chunk's length, so the whole chunk is loaded. A load error skips
    // the call and leaves its message on the stack, just as a call error would.
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), name);
    if (0 == status)
    {
        status = lua_pcall(L, 0, results, 0);
    }
    return status;
}

std::string ErrorText(lua_State* L)
{
    // lua_tostring gives null for an error object that is neither a string nor a number, such as a
    // table.
    const char* message = lua_tostring(L, -1);
    return message ? message : "(error object is not a string)";
}

} // namespace

bool Color::Near(const Color& o, int tolerance) const
{
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance
        && std::abs(b - o.b) <= tolerance && std::abs(a - o.a) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, const Color& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

Color Pixels::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        return Color();
    }
    const uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
    return Color(p[0], p[1], p[2], p[3]);
}

int Pixels::Count(int x0, int y0, int x1, int y1, const Color& c) const
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            n += (At(x, y) == c) ? 1 : 0;
        }
    }
    return n;
}

std::string Pixels::Differences(const Pixels& other) const
{
    // A size mismatch answers a non-empty text without comparing any pixels, so a caller that
    // treats "" as equal still sees a difference.
    if (width != other.width || height != other.height)
    {
        std::ostringstream out;
        out << "sizes " << width << "x" << height << " and " << other.width << "x" << other.height;
        return out.str();
    }
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The post-increment tests the old count, so only the first differing pixel in
            // row-major order sets firstX and firstY. With differences at (5, 0) and (2, 1), the
            // text reports (5, 0).
            if (At(x, y) != other.At(x, y) && differing++ == 0)
            {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (0 == differing)
    {
        return std::string();
    }
    std::ostringstream out;
    out << differing << " differ, first at (" << firstX << ", " << firstY << "): " << At(firstX, firstY) << ", "
        << other.At(firstX, firstY);
    return out.str();
}

bool Pixels::WritePPM(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
    {
        return false;
    }
    out << "P6\n" << width << " " << height << "\n255\n";
    // Only the three colour bytes of each pixel are written; alpha is dropped.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    {
        out.write(reinterpret_cast<const char*>(&bytes[i]), 3);
    }
    return bool(out);
}

struct LogCapture::Impl
{
    CaptureStdout capture;
};

LogCapture::LogCapture()
{
    // The sink is switched before CaptureStdout starts. This code never sets it back.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    fImpl.reset(new Impl);
}

LogCapture::~LogCapture() = default;

std::string LogCapture::Take()
{
    return fImpl->capture.Finish();
}

std::ostream& operator<<(std::ostream& out, const LuaCase& c)
{
    return out << c.chunk;
}

std::string PixelContent(int width, int height, const std::string& more)
{
    // PixelContent(64, 64, "scale = 'letterbox'") gives "content = { width = 64, height = 64,
    // scale = 'letterbox' }"; an empty more adds nothing.
    return "content = { width = " + std::to_string(width) + ", height = " + std::to_string(height)
        + (more.empty() ? "" : ", " + more) + " }";
}

::testing::AssertionResult Warned(const std::string& logged, const std::string& text)
{
    // Looks for text anywhere after the first "WARNING: ", not only on that line. On a miss, the
    // whole log goes into the failure message.
    const size_t prefix = logged.find("WARNING: ");
    if (prefix != std::string::npos && logged.find(text, prefix) != std::string::npos)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "logged: " << logged;
}

std::string Join(const Record& record)
{
    std::ostringstream out;
    for (size_t i = 0; i < record.size(); ++i)
    {
        // {"a", "b"} gives "a, b"; an empty record gives "".
        out << (i ? ", " : "") << record[i];
    }
    return out.str();
}

uint64_t TestPlatform::GetAbsoluteTime() const
{
    // Once SetClock has been called, the clock stays at fNow until the next SetClock. Before that,
    // the Linux platform's own clock is read.
    return fOverride ? fNow : Kel::LinuxPlatform::GetAbsoluteTime();
}

struct HeadlessGame::Impl
{
    GLTestPrograms::Effect defaultEffect;
};

void RecordingDelegate::DidInitializeLuaLibraries(Kel::Runtime& runtime)
{
    fRecord.push_back("DidInitializeLuaLibraries");
    lua_State* L = runtime.L();
    // The closure's upvalue is a pointer to fRecord, so record() works only while that Record
    // lives.
    lua_pushlightuserdata(L, &fRecord);
    lua_pushcclosure(L, RecordFromLua, 1);
    lua_setglobal(L, "record");
    // The expectation helpers run as a chunk named "=expectations". On failure the test is failed
    // and the message popped, which keeps the stack balanced.
    if (0 != Execute(L, kLuaExpectations, "=expectations", 0))
    {
        ADD_FAILURE() << ErrorText(L);
        lua_pop(L, 1);
    }
}

void HeadlessGame::Delegate::DidInitializeLuaLibraries(Kel::Runtime& runtime)
{
    // The base runs first, so record() and the expectation helpers already exist when the test's
    // hook runs.
    RecordingDelegate::DidInitializeLuaLibraries(runtime);
    if (fGame.fLuaLibrariesOpen)
    {
        fGame.fLuaLibrariesOpen(runtime.L());
    }
}

void HeadlessGame::OnLuaLibrariesOpen(const std::string& chunk)
{
    // The lambda holds its own copy of the chunk, so the caller's string may go away; the new hook
    // replaces any earlier one.
    OnLuaLibrariesOpen([chunk](lua_State* L) {
        if (0 != Execute(L, chunk, kChunkName, 0))
        {
            ADD_FAILURE() << ErrorText(L);
            lua_pop(L, 1);
        }
    });
}

// Neither this constructor nor the folder one opens a GL context or a display. fWidth and fHeight
// stay 0, and fValid stays false until a Load succeeds.
HeadlessGame::HeadlessGame()
:   fEngine(nullptr),
    fRuntime(nullptr),
    fSurface(nullptr),
    fImpl(new Impl),
    fWidth(0),
    fHeight(0),
    fValid(false)
{
    MakeRuntime();
}

HeadlessGame::HeadlessGame(const std::string& folder)
:   GameFolder(folder),
    fEngine(nullptr),
    fRuntime(nullptr),
    fSurface(nullptr),
    fImpl(new Impl),
    fWidth(0),
    fHeight(0),
    fValid(false)
{
    MakeRuntime();
}

HeadlessGame::HeadlessGame(int pixelWidth, int pixelHeight, const std::string& application,
                           const std::string& mainLua)
:   fEngine(nullptr),
    fRuntime(nullptr),
    fSurface(nullptr),
    fImpl(new Impl),
    fWidth(pixelWidth),
    fHeight(pixelHeight),
    fValid(false)
{
    // The context's own target is not drawn into: a small one will do.
    if (!fContext.Open(16, 16))
    {
        fError = fContext.Error();
        return;
    }
    if (Path().empty())
    {
        fError = "no temporary folder for the game";
        return;
    }
    // The application text becomes the body of the table, so "content = { ... }" turns into
    // application = { content = { ... } }.
    Write("config.lua", "application = {\n" + application + "\n}\n");
    Write("main.lua", mainLua + "\n");
    MakeRuntime();
    if (!OpenDisplay(pixelWidth, pixelHeight))
    {
        return;
    }
    const int loaded = Load();
    if (Kel::Runtime::kLoadSuccess != loaded)
    {
        fError = "the game did not load (" + std::to_string(loaded) + ")";
        fValid = false;
        return;
    }
    if (!fRuntime->GetDisplay().GetRenderer())
    {
        fError = "the display made no renderer";
        // Load has already set fValid to true here, so it must be cleared when the display has no
        // renderer.
        fValid = false;
        return;
    }
    fRuntime->BeginRunLoop(); // runs the first frame
}

HeadlessGame::~HeadlessGame()
{
    if (fContext.IsValid())
    {
        fContext.MakeCurrent();
    }
    fImpl.reset(); // CPU halves hand their GPU halves to the live renderer
    // Destroy deletes the engine, so the runtime goes before the platform and the context. The
    // GameFolder base is destroyed after this body, so a temporary folder outlives them all.
    Destroy();
    fPlatform.reset();
    fContext.Destroy();
}

void HeadlessGame::MakeRuntime()
{
    // The platform serves this fixture's folder. The delegate is set before any load, so every
    // launch step is recorded.
    fPlatform.reset(new TestPlatform(Path()));
    fEngine = new Kel::Engine(*fPlatform);
    fRuntime = &fEngine->GetRuntime();
    fRuntime->SetDelegate(&fDelegate);
    fRuntime->SetProperty(Kel::Runtime::kIsPlainFiles, true);
}

bool HeadlessGame::OpenDisplay(int pixelWidth, int pixelHeight)
{
    // The surface copies its size from a temporary SizeSurface. On failure it is deleted here,
    // because the display never received it.
    fSurface = new OffscreenGPUSurface(SizeSurface(pixelWidth, pixelHeight));
    if (!fSurface->IsValid())
    {
        delete fSurface;
        fSurface = nullptr;
        fError = "no off-screen surface of that size";
        return false;
    }
    fRuntime->GetDisplay().SetTargetSurface(fSurface);
    return true;
}

int HeadlessGame::Load(const Kel::Runtime::LoadParameters& parameters)
{
    const int loaded = fRuntime->LoadApplication(parameters);
    // fValid follows the last load only: a failing Load clears it, and a successful one sets it
    // even when the game has no display.
    fValid = Kel::Runtime::kLoadSuccess == loaded;
    return loaded;
}

bool HeadlessGame::Start()
{
    const int loaded = Load();
    // EXPECT is used rather than ASSERT, so the test goes on and the caller learns of the failure
    // from the false answer.
    EXPECT_EQ(Kel::Runtime::kLoadSuccess, loaded) << "the game did not load";
    if (Kel::Runtime::kLoadSuccess != loaded)
    {
        return false;
    }
    fRuntime->BeginRunLoop();
    return true;
}

void HeadlessGame::Destroy()
{
    // Deleting null does nothing, so a second Destroy, including the one in the destructor,
    // changes nothing. The pointers are cleared because the runtime and the surface belonged to
    // the engine.
    delete fEngine;
    fEngine = nullptr;
    fRuntime = nullptr;
    fSurface = nullptr;
    fValid = false;
}

long HeadlessGame::RunFrames(long n)
{
    const long ran = fPlatform->RunLoop(n);
    // The context is finished only when a display surface exists.
    if (fSurface)
    {
        fContext.Finish();
    }
    return ran;
}

void HeadlessGame::Invalidate()
{
    if (fRuntime)
    {
        fRuntime->GetDisplay().Invalidate();
    }
}

Pixels HeadlessGame::ReadPixels()
{
    Pixels pixels;
    // Answers an empty 0 x 0 Pixels when the game is not valid or has no surface, as with the
    // constructors that open no display.
    if (!fValid || !fSurface)
    {
        return pixels;
    }
    pixels.width = fWidth;
    pixels.height = fHeight;
    const size_t row = size_t(fWidth) * 4;
    std::vector<uint8_t> upsideDown(row * fHeight);
    GLint previous = 0;
    // The bound framebuffer is saved here and rebound after the read, so the caller's GL state is
    // left as it was.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    fSurface->SetCurrent();
    // RGBA rows are always a multiple of four bytes, so an alignment of 4 adds no padding and row
    // = width * 4 holds.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, fWidth, fHeight, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);

    // GL's rows run from the bottom up.
    pixels.bytes.resize(upsideDown.size());
    for (int y = 0; y < fHeight; ++y)
    {
        // Output row y takes GL row height - 1 - y: with height 3, output row 0 copies bytes [row
        // * 2, row * 3) of the read.
        std::copy(upsideDown.begin() + row * (fHeight - 1 - y), upsideDown.begin() + row * (fHeight - y),
                  pixels.bytes.begin() + row * y);
    }
    return pixels;
}

Pixels HeadlessGame::Redraw()
{
    Invalidate();
    RunFrames(1);
    return ReadPixels();
}

Color HeadlessGame::Drawn(int x, int y)
{
    // There is no Invalidate here, so when the scene skips the frame, the pixel comes from the
    // last frame that was drawn.
    RunFrames(1);
    return ReadPixels().At(x, y);
}

Kel::Display& HeadlessGame::Display() const
{
    return fRuntime->GetDisplay();
}

Kel::StageObject& HeadlessGame::Stage() const
{
    return *fRuntime->GetDisplay().GetStage();
}

Kel::Renderer* HeadlessGame::Renderer() const
{
    // Renderer and L answer null after Destroy clears fRuntime; Display and Stage dereference it
    // without a check.
    return fRuntime ? fRuntime->GetDisplay().GetRenderer() : nullptr;
}

lua_State* HeadlessGame::L() const
{
    return fRuntime ? fRuntime->L() : nullptr;
}

Kel::Program* HeadlessGame::DefaultProgram()
{
    // Made on the first call only and kept in Impl, which the destructor releases before the
    // engine goes.
    if (!fImpl->defaultEffect.program)
    {
        fImpl->defaultEffect = GLTestPrograms::MakeDefaultEffect();
    }
    return fImpl->defaultEffect.program;
}

bool HeadlessGame::Run(const std::string& chunk)
{
    const std::string error = Try(chunk);
    if (!error.empty())
    {
        ADD_FAILURE() << error;
    }
    return error.empty();
}

std::string HeadlessGame::Try(const std::string& chunk, std::string* log)
{
    lua_State* L = this->L();
    if (!L)
    {
        return "no Lua state";
    }
    // The capture spans both the load and the call; without a log, no capture is made.
    std::unique_ptr<LogCapture> capture(log ? new LogCapture : nullptr);
    const int top = lua_gettop(L);
    std::string error;
    if (0 != Execute(L, chunk, kChunkName, 0))
    {
        error = ErrorText(L);
    }
    // Restores the stack height, dropping the error message or anything the chunk left behind.
    lua_settop(L, top);
    if (log)
    {
        *log = capture->Take();
    }
    return error;
}

std::string HeadlessGame::Logged(const std::string& chunk)
{
    std::string logged;
    const std::string error = Try(chunk, &logged);
    EXPECT_EQ("", error) << chunk;
    return logged;
}

std::string HeadlessGame::Results(const std::string& chunk, std::string* log)
{
    lua_State* L = this->L();
    if (!L)
    {
        return "error: no Lua state";
    }
    std::unique_ptr<LogCapture> capture(log ? new LogCapture : nullptr);
    const int top = lua_gettop(L);
    std::string out;
    // LUA_MULTRET keeps every result, so "return 1, nil, 'x'" gives "1 nil x".
    if (0 != Execute(L, chunk, kChunkName, LUA_MULTRET))
    {
        out = "error: " + ErrorText(L);
    }
    else
    {
        for (int i = top + 1, n = lua_gettop(L); i <= n; ++i)
        {
            // Each result goes through the global tostring, so __tostring metamethods apply. The
            // converted string is popped after each step, so result i is still at index i for the
            // next pass.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            if (i > top + 1)
            {
                out += " ";
            }
            out += lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    if (log)
    {
        *log = capture->Take();
    }
    return out;
}

std::string HeadlessGame::Eval(const std::string& expression)
{
    lua_State* L = this->L();
    if (!L)
    {
        ADD_FAILURE() << "no Lua state";
        return "";
    }
    const int top = lua_gettop(L);
    std::string result;
    // Wrapping the expression in tostring(...) makes nil read "nil" and other values read as
    // tostring gives them; on failure the answer is "".
    if (0 == Execute(L, "return tostring(" + expression + ")", kChunkName, 1))
    {
        result = lua_tostring(L, -1);
    }
    else
    {
        ADD_FAILURE() << expression << ": " << ErrorText(L);
    }
    lua_settop(L, top);
    return result;
}

double HeadlessGame::Number(const std::string& expression)
{
    lua_State* L = this->L();
    if (!L)
    {
        ADD_FAILURE() << "no Lua state";
        return NAN;
    }
    const int top = lua_gettop(L);
    double value = NAN;
    if (0 == Execute(L, "return " + expression, kChunkName, 1))
    {
        // The type check fails the test, but the value is still converted: a numeric string such
        // as "3" gives 3, and anything else gives 0.
        EXPECT_EQ(LUA_TNUMBER, lua_type(L, -1)) << expression << " is " << luaL_typename(L, -1);
        value = lua_tonumber(L, -1);
    }
    else
    {
        ADD_FAILURE() << expression << ": " << ErrorText(L);
    }
    lua_settop(L, top);
    return value;
}

void HeadlessGame::ExpectAll(const std::string& setup, const std::vector<std::string>& checks)
{
    // ASSERT_EQ returns from this function on failure, so no check runs after a failing setup.
    ASSERT_EQ("", Try(setup));
    for (const std::string& check : checks)
    {
        // Each check runs as assert(check), so a false or nil value becomes an error, reported
        // together with the check's text.
        EXPECT_EQ("", Try("assert(" + check + ")")) << check;
    }
}

Outcome HeadlessGame::TryExpression(const std::string& expression)
{
    lua_State* L = this->L();
    if (!L)
    {
        Outcome none;
        none.error = "no Lua state";
        return none;
    }
    const int top = lua_gettop(L);
    Outcome outcome;
    const std::string chunk = "return " + expression;
    // The capture lives for the whole function; its log is taken right after the call, whether the
    // call failed or not.
    LogCapture capture;
    // luaL_loadstring names the chunk by its own text rather than "test.lua".
    int status = luaL_loadstring(L, chunk.c_str());
    if (0 == status)
    {
        // One result is requested, so an expression that gives none still leaves a nil, and result
        // reads "nil".
        status = lua_pcall(L, 0, 1, 0);
    }
    outcome.log = capture.Take();
    if (0 != status)
    {
        outcome.error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    }
    else
    {
        outcome.result = lua_typename(L, lua_type(L, -1));
        if (lua_isboolean(L, -1))
        {
            outcome.value = lua_toboolean(L, -1) ? "true" : "false";
        }
        else if (lua_isstring(L, -1))
        {
            outcome.value = lua_tostring(L, -1);
        }
    }
    lua_settop(L, top);
    return outcome;
}

Kel::DisplayObject* HeadlessGame::Object(const char* global) const
{
    lua_State* L = this->L();
    lua_getglobal(L, global);
    // Only a table is asked for its proxied object; any other value, nil included, gives null.
    Kel::MLuaProxyable* object = lua_istable(L, -1) ? Kel::LuaProxy::GetProxyableObject(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<Kel::DisplayObject*>(object);
}

// A null parent means the stage, taken as a group.
void HeadlessGame::Insert(Kel::DisplayObject* object, Kel::GroupObject* parent)
{
    (parent ? *parent : static_cast<Kel::GroupObject&>(Stage())).Insert(-1, object, false);
}

void HeadlessGame::SetGlobalProxy(Kel::DisplayObject* object, const char* global)
{
    lua_State* L = this->L();
    // InitProxy runs before PushProxy, and lua_setglobal pops the one value pushed.
    object->InitProxy(L);
    object->PushProxy(L);
    lua_setglobal(L, global);
}

} // namespace Test
} // namespace Kel
