// Kel::Test::HeadlessGame: a game run by the real runtime on the Linux
// platform, headless, on a clock that moves only when the test moves it. It
// is the fixture of every test that runs Lua through the runtime.
//
// A game launched by the test, the display drawing nowhere:
//
//     Kel::Test::HeadlessGame g;              // a folder and a runtime
//     g.Write("main.lua", "frames = 0 ...");  // the game's files
//     g.Start();                              // load, then the first frame
//     g.RunFrames(3);                         // three more frames
//     EXPECT_EQ("4", g.Eval("frames"));
//
// A game launched at once on a display of the given pixel size, drawing
// into an off-screen surface on a headless GL context:
//
//     Kel::Test::HeadlessGame g(64, 64, Kel::Test::PixelContent(64, 64));
//     KEL_REQUIRE_HEADLESS_GAME(g);           // skips the test without EGL
//     g.Run("display.newRect(16, 16, 20, 20):setFillColor(1, 0, 0)");
//     Kel::Test::Pixels px = g.Redraw();      // row 0 is the top of the screen
//     EXPECT_EQ(Kel::Test::kRed, px.At(16, 16));
//
// There the third argument is the body of the game's `application` table
// in config.lua (so it reads `content = { ... }`; PixelContent makes one
// whose content units are the display's pixels); an optional fourth is the
// text of main.lua. The game lives in its GameFolder: a temporary
// folder deleted with the fixture, unless the test names a folder of its
// own.
//
// Time: each frame moves the platform's clock by one frame period (1/30 s,
// or 1/60 s with fps = 60) and runs tasks, enterFrame, lateUpdate, render
// and collect. A frame whose picture would not change is skipped by the
// scene, and the surface keeps the last drawn pixels; Invalidate() forces
// the next frame to draw. Platform().SetClock sets the clock outright.
//
// Lua: Run, Try, Logged and Results name their chunk "test.lua", so
// positions read "test.lua:<line>: ". The runtime's delegate records the
// launch steps and the life cycle (Recorded()); the global function
// record(text) adds to the same record, and the expectation helpers of
// LuaExpectations.h are there for every chunk. OnLuaLibrariesOpen gives
// what runs once the engine's Lua libraries are open, before config.lua
// and the runtime's own Lua module: it stands in for platform libraries.
//
// DefaultProgram() is a program of the engine's default shell and kernel,
// for test objects that submit their own geometry through the renderer.
#ifndef KEL_TESTS_SUPPORT_HEADLESS_GAME_H
#define KEL_TESTS_SUPPORT_HEADLESS_GAME_H

#include "tests/Support/GameFolder.h"
#include "tests/Support/GLTestContext.h"

#include "LinuxPlatform.h"
#include "Runtime/MRuntimeDelegate.h"
#include "Runtime/Runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#define KEL_REQUIRE_HEADLESS_GAME(g) \
    if (!(g).IsValid()) GTEST_SKIP() << (g).Error()

struct lua_State;

namespace Kel
{

class Display;
class DisplayObject;
class Engine;
class GroupObject;
class OffscreenGPUSurface;
class Program;
class Renderer;
class StageObject;

namespace Test
{

struct Color
{
    uint8_t r = 0, g = 0, b = 0, a = 0;

    Color() = default;
    Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}

    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }
    // Every channel within tolerance.
    bool Near(const Color& o, int tolerance = 1) const;
};

std::ostream& operator<<(std::ostream& out, const Color& c);

const Color kBlack(0, 0, 0, 255);
const Color kWhite(255, 255, 255, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);

// RGBA pixels, rows from the top of the screen to the bottom.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    // Transparent black outside the image.
    Color At(int x, int y) const;
    // Pixels of the rectangle [x0, x1) x [y0, y1) that equal c.
    int Count(int x0, int y0, int x1, int y1, const Color& c) const;
    // Empty when other is the same picture; else how many pixels differ and
    // the first of them, row by row: "N differ, first at (x, y): this, other".
    std::string Differences(const Pixels& other) const;
    // Writes a PNG-free dump (binary PPM of the colour channels) for looking
    // at a failing picture; false when the file cannot be written.
    bool WritePPM(const std::string& path) const;
};

// The engine's log lines written while it lives: the log goes to standard
// output from then on, and standard output into the capture.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture; what was written.
    std::string Take();

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

// The body of an `application` table whose content is width x height units
// (on a display of that many pixels, a unit is a pixel), with the further
// content settings given ("scale = 'letterbox'").
std::string PixelContent(int width, int height, const std::string& more = "");

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Whether logged holds a warning line carrying text.
::testing::AssertionResult Warned(const std::string& logged, const std::string& text);

// One Lua chunk and what HeadlessGame::Results answers for it.
struct LuaCase
{
    const char* chunk;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const LuaCase& c);

// Steps of the launch and of the runtime's life, in the order they came.
using Record = std::vector<std::string>;

// Joins the record with ", " for readable failure messages.
std::string Join(const Record& record);

// A runtime delegate that records the launch steps and the life cycle.
// Once the engine's Lua libraries are open it adds the global function
// record(text), which appends to the same record, and the expectation
// helpers of LuaExpectations.h.
class RecordingDelegate : public Kel::MRuntimeDelegate
{
public:
    explicit RecordingDelegate(Record& record) : fRecord(record) {}

    void DidInitializeLuaLibraries(Kel::Runtime& runtime) override;
    void WillLoadMain(Kel::Runtime&) override { fRecord.push_back("WillLoadMain"); }
    void DidLoadMain(Kel::Runtime&) override { fRecord.push_back("DidLoadMain"); }
    void WillLoadConfig(Kel::Runtime&, lua_State*) override { fRecord.push_back("WillLoadConfig"); }
    void DidLoadConfig(Kel::Runtime&, lua_State*) override { fRecord.push_back("DidLoadConfig"); }
    void DidInitializeDisplay(Kel::Runtime&, lua_State*) override { fRecord.push_back("DidInitializeDisplay"); }
    void WillSuspend(Kel::Runtime&) override { fRecord.push_back("WillSuspend"); }
    void DidSuspend(Kel::Runtime&) override { fRecord.push_back("DidSuspend"); }
    void WillResume(Kel::Runtime&) override { fRecord.push_back("WillResume"); }
    void DidResume(Kel::Runtime&) override { fRecord.push_back("DidResume"); }
    void WillDestroy(Kel::Runtime&) override { fRecord.push_back("WillDestroy"); }

private:
    Record& fRecord;
};

// The Linux platform on a clock that moves only when the run loop or the
// test moves it (AdvanceClock). SetClock may also move it backwards.
class TestPlatform : public Kel::LinuxPlatform
{
public:
    explicit TestPlatform(const std::string& folder)
    :   Kel::LinuxPlatform(folder.c_str(), kSteppedClock) {}

    uint64_t GetAbsoluteTime() const override;
    void SetClock(uint64_t units) { fOverride = true; fNow = units; }

private:
    bool fOverride = false;
    uint64_t fNow = 0;
};

// What a Lua expression run by TryExpression gave: its error text, or the
// type name of its first result ("nil" for none) and, for a string, number
// or boolean, its text; and what it logged.
struct Outcome
{
    std::string error;
    std::string result;
    std::string value;
    std::string log;
};

class HeadlessGame : public GameFolder
{
public:
    // A temporary game folder and a runtime over it, not launched.
    HeadlessGame();
    // The same over a folder the test owns; it stays.
    explicit HeadlessGame(const std::string& folder);
    // A game launched on a display of pixelWidth x pixelHeight pixels.
    HeadlessGame(int pixelWidth, int pixelHeight, const std::string& application,
                 const std::string& mainLua = "");
    ~HeadlessGame();

    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // What runs once the engine's Lua libraries are open, before the game's
    // chunks; a Lua error in the chunk fails the test.
    void OnLuaLibrariesOpen(std::function<void(lua_State*)> hook) { fLuaLibrariesOpen = std::move(hook); }
    void OnLuaLibrariesOpen(const std::string& chunk);
    // Launch: LoadApplication with the parameters, then the run loop, whose
    // first frame runs at once. Start does both; when the game does not
    // load it fails the test and answers false.
    int Load(const Kel::Runtime::LoadParameters& parameters = Kel::Runtime::LoadParameters());
    bool Start();
    // False when no GL context could be made or the game failed to launch
    // on its display; Error() says why.
    bool IsValid() const { return fValid; }
    const std::string& Error() const { return fError; }
    // The runtime goes (and its Lua state closes) before the fixture.
    void Destroy();

    // Runs n frames of the run loop on the stepped clock (or as many as
    // run before it stops); answers how many ran.
    long RunFrames(long n = 1);
    void Invalidate();
    Pixels ReadPixels();
    // Invalidate, one frame, and its pixels.
    Pixels Redraw();
    // The pixel at (x, y) after one more frame.
    Color Drawn(int x, int y);

    Kel::Runtime& Runtime() const { return *fRuntime; }
    TestPlatform& Platform() const { return *fPlatform; }
    Kel::Display& Display() const;
    Kel::StageObject& Stage() const;
    Kel::Renderer* Renderer() const;
    lua_State* L() const;
    Record& Recorded() { return fRecord; }
    Kel::Program* DefaultProgram();

    // Runs a chunk; false (and a test failure) on a Lua error.
    bool Run(const std::string& chunk);
    // Runs a chunk; "" when it succeeded, else the error message. With log,
    // what it logged goes there.
    std::string Try(const std::string& chunk, std::string* log = nullptr);
    // Runs a chunk, which must succeed; what it logged.
    std::string Logged(const std::string& chunk);
    // Runs a chunk; its results passed through tostring and joined by
    // spaces, or "error: " and the message. With log, what it logged goes
    // there.
    std::string Results(const std::string& chunk, std::string* log = nullptr);
    // The value of a Lua expression as text ("nil" for nil); a Lua error
    // fails the test.
    std::string Eval(const std::string& expression);
    // The number a Lua expression gives; anything else fails the test.
    double Number(const std::string& expression);
    // Runs setup, which must succeed; then each check, a Lua expression that
    // must be true.
    void ExpectAll(const std::string& setup, const std::vector<std::string>& checks);
    // Runs `return <expression>` (chunk named by its text) with the log
    // captured.
    Outcome TryExpression(const std::string& expression);

    // The display object behind the proxy table held by a global (null
    // when there is none).
    Kel::DisplayObject* Object(const char* global) const;
    template <typename T>
    T* As(const char* global) const
    {
        return static_cast<T*>(Object(global));
    }
    // Inserts the object into the group (the stage when null), gives it its
    // Lua face and stores that as the global; the display owns it now.
    template <typename T>
    T* Adopt(T* object, const char* global, Kel::GroupObject* parent = nullptr)
    {
        Insert(object, parent);
        SetGlobalProxy(object, global);
        return object;
    }

private:
    class Delegate : public RecordingDelegate
    {
    public:
        explicit Delegate(HeadlessGame& game) : RecordingDelegate(game.fRecord), fGame(game) {}
        void DidInitializeLuaLibraries(Kel::Runtime& runtime) override;

    private:
        HeadlessGame& fGame;
    };

    void MakeRuntime();
    bool OpenDisplay(int pixelWidth, int pixelHeight);
    void Insert(Kel::DisplayObject* object, Kel::GroupObject* parent);
    void SetGlobalProxy(Kel::DisplayObject* object, const char* global);

    struct Impl;

    GLTestContext fContext; // outlives the runtime and its GL objects
    Record fRecord;
    Delegate fDelegate{*this}; // outlives the runtime, which tells it it goes
    std::function<void(lua_State*)> fLuaLibrariesOpen;
    std::unique_ptr<TestPlatform> fPlatform;
    Kel::Engine* fEngine;
    Kel::Runtime* fRuntime; // the engine's
    Kel::OffscreenGPUSurface* fSurface; // owned by the display
    std::unique_ptr<Impl> fImpl;
    int fWidth;
    int fHeight;
    bool fValid;
    std::string fError;
};

} // namespace Test
} // namespace Kel

#endif
