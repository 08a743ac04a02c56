// Kel::Test::HeadlessDisplay: a whole runtime with its display drawing into
// an off-screen surface of a given pixel size on a headless OpenGL ES
// context, for pixel tests of anything the display draws.
//
//     Kel::Test::HeadlessDisplay d(640, 1136,
//         "content = { width = 320, height = 480, scale = 'letterbox' }");
//     KEL_REQUIRE_HEADLESS_DISPLAY(d);      // skips the test without EGL
//     d.Stage().Insert(-1, myObject, false); // the display owns it now
//     d.RenderFrame();                       // one frame of the run loop
//     Kel::Test::Pixels px = d.ReadPixels(); // row 0 is the top of the screen
//     EXPECT_EQ(Kel::Test::Color(255, 0, 0, 255), px.At(10, 20));
//
// The third argument is the body of the game's `application` table in
// config.lua (so it reads `content = { ... }`); an optional fourth is the
// text of main.lua, run at launch. Run() runs further Lua in the game's
// state. The game lives in a temporary folder, deleted with the fixture.
//
// Time: the platform's clock is stepped; each RenderFrame moves it by one
// frame period (1/30 s, or 1/60 s with fps = 60) and runs one frame
// (tasks, enterFrame, lateUpdate, render, collect). A frame whose picture
// would not change is skipped by the scene, and the surface keeps the
// last drawn pixels. Invalidate() forces the next frame to draw.
//
// DefaultProgram() is a program of the engine's default shell and kernel,
// for test objects that submit their own geometry through the renderer.
#ifndef KEL_TESTS_SUPPORT_HEADLESS_DISPLAY_H
#define KEL_TESTS_SUPPORT_HEADLESS_DISPLAY_H

#include "tests/Support/GLTestContext.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#define KEL_REQUIRE_HEADLESS_DISPLAY(d) \
    if (!(d).IsValid()) GTEST_SKIP() << (d).Error()

namespace Kel
{

class Display;
class LinuxPlatform;
class OffscreenGPUSurface;
class Program;
class Renderer;
class Runtime;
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
    // Writes a PNG-free dump (binary PPM of the colour channels) for looking
    // at a failing picture; false when the file cannot be written.
    bool WritePPM(const std::string& path) const;
};

class HeadlessDisplay
{
public:
    HeadlessDisplay(int pixelWidth, int pixelHeight, const std::string& application,
                    const std::string& mainLua = "");
    ~HeadlessDisplay();

    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    // False when no GL context could be made or the game failed to launch;
    // Error() says why.
    bool IsValid() const { return fValid; }
    const std::string& Error() const { return fError; }

    Kel::Runtime& Runtime() const { return *fRuntime; }
    // The game's folder (the resource directory).
    const std::string& Folder() const { return fFolder; }
    Kel::Display& Display() const;
    Kel::StageObject& Stage() const;
    Kel::Renderer* Renderer() const;

    // One frame of the run loop on the stepped clock.
    void RenderFrame();
    void Invalidate();
    Pixels ReadPixels();

    // Runs a Lua chunk in the game's state; false (and a test failure)
    // on an error.
    bool Run(const std::string& chunk);

    Kel::Program* DefaultProgram();

private:
    struct Impl;

    std::string fFolder;
    GLTestContext fContext; // outlives the runtime and its GL objects
    std::unique_ptr<Kel::LinuxPlatform> fPlatform;
    Kel::Runtime* fRuntime;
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
