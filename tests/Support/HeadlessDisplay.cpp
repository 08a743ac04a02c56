/*
 * Builds a complete runtime over a temporary game folder and aims its display at an off-screen GPU
 * surface, so a test can step frames and read the drawn pixels back. The constructor writes
 * config.lua and main.lua, then makes the platform on a stepped clock, the runtime and the
 * surface, and loads the game. It stops at the first failure with fError set and fValid left
 * false, and RenderFrame and ReadPixels then do nothing. The destructor tears down in order: the
 * default effect, the runtime, the platform, the GL context and finally the folder.
 */
#include "HeadlessDisplay.h"

#include "GLTestPrograms.h"

#include "Display/Display.h"
#include "Display/Scene.h"
#include "Display/StageObject.h"
#include "LinuxPlatform.h"
#include "Platform/OffscreenGPUSurface.h"
#include "Platform/PlatformSurface.h"
#include "Runtime.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <fstream>

#include <dirent.h>
#include <unistd.h>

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

// Makes a fresh folder from a pattern under TMPDIR, or under /tmp when TMPDIR is unset or empty.
// mkdtemp overwrites the XXXXXX in place, so it needs a writable, NUL-terminated copy. Answers ""
// on failure, which the constructor reports.
std::string MakeFolder()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kel-display-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// Removes each directory entry with unlink, then the folder itself with rmdir; an empty path, as
// from a failed MakeFolder, does nothing.
void RemoveFolder(const std::string& path)
{
    if (path.empty())
    {
        return;
    }
    if (DIR* dir = opendir(path.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
            {
                unlink((path + "/" + name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

} // namespace

// The channels promote to int before the subtraction, so r = 3 against o.r = 5 gives abs(-2) = 2,
// which is within a tolerance of 2.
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
    // Four bytes per pixel, row-major from the top: on a 64-wide image, (16, 16) starts at byte
    // (16 * 64 + 16) * 4 = 4160.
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
            // Positions outside the image go through At, so they count as transparent black.
            n += (At(x, y) == c) ? 1 : 0;
        }
    }
    return n;
}

bool Pixels::WritePPM(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
    {
        return false;
    }
    out << "P6\n" << width << " " << height << "\n255\n";
    // Writes the first three bytes of each whole four-byte pixel and drops alpha, which P6 has no
    // room for.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    {
        out.write(reinterpret_cast<const char*>(&bytes[i]), 3);
    }
    return bool(out);
}

struct HeadlessDisplay::Impl
{
    GLTestPrograms::Effect defaultEffect;
};

HeadlessDisplay::HeadlessDisplay(int pixelWidth, int pixelHeight, const std::string& application,
                                 const std::string& mainLua)
:   fFolder(MakeFolder()),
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
    if (fFolder.empty())
    {
        fError = "no temporary folder for the game";
        return;
    }
    // The application text becomes the body of the table, so "content = { ... }" turns into
    // application = { content = { ... } }.
    std::ofstream(fFolder + "/config.lua") << "application = {\n" << application << "\n}\n";
    std::ofstream(fFolder + "/main.lua") << mainLua << "\n";

    fPlatform.reset(new LinuxPlatform(fFolder.c_str(), LinuxPlatform::kSteppedClock));
    fRuntime = new Kel::Runtime(*fPlatform);
    fRuntime->SetProperty(Kel::Runtime::kIsPlainFiles, true);

    fSurface = new OffscreenGPUSurface(SizeSurface(pixelWidth, pixelHeight));
    if (!fSurface->IsValid())
    {
        delete fSurface;
        fSurface = nullptr;
        fError = "no off-screen surface of that size";
        return;
    }
    fRuntime->GetDisplay().SetTargetSurface(fSurface);

    // Loads with default parameters; any status other than kLoadSuccess goes into the error text
    // as its number.
    const int loaded = fRuntime->LoadApplication(Kel::Runtime::LoadParameters());
    if (Kel::Runtime::kLoadSuccess != loaded)
    {
        fError = "the game did not load (" + std::to_string(loaded) + ")";
        return;
    }
    if (!fRuntime->GetDisplay().GetRenderer())
    {
        fError = "the display made no renderer";
        return;
    }
    fRuntime->BeginRunLoop(); // runs the first frame
    fValid = true;
}

HeadlessDisplay::~HeadlessDisplay()
{
    if (fContext.IsValid())
    {
        fContext.MakeCurrent();
    }
    fImpl.reset(); // CPU halves hand their GPU halves to the live renderer
    // If the constructor failed before making the runtime, this deletes null and does nothing. The
    // runtime goes before the platform it was built on, and both go before the context that holds
    // their GL objects.
    delete fRuntime;
    fPlatform.reset();
    fContext.Destroy();
    // The folder goes last, once nothing reads the game's files any more.
    RemoveFolder(fFolder);
}

Kel::Display& HeadlessDisplay::Display() const
{
    return fRuntime->GetDisplay();
}

Kel::StageObject& HeadlessDisplay::Stage() const
{
    return *fRuntime->GetDisplay().GetStage();
}

Kel::Renderer* HeadlessDisplay::Renderer() const
{
    return fRuntime ? fRuntime->GetDisplay().GetRenderer() : nullptr;
}

void HeadlessDisplay::RenderFrame()
{
    if (fValid)
    {
        // Runs one frame of the platform loop per call; nothing runs when construction failed.
        fPlatform->RunLoop(1);
        fContext.Finish();
    }
}

void HeadlessDisplay::Invalidate()
{
    if (fRuntime)
    {
        fRuntime->GetDisplay().Invalidate();
    }
}

Pixels HeadlessDisplay::ReadPixels()
{
    Pixels pixels;
    // Answers an empty 0 x 0 Pixels when construction failed.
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

bool HeadlessDisplay::Run(const std::string& chunk)
{
    if (!fRuntime || !fRuntime->L())
    {
        ADD_FAILURE() << "no Lua state";
        return false;
    }
    lua_State* L = fRuntime->L();
    const int top = lua_gettop(L);
    // luaL_dostring names the chunk by its own text. On failure the message sits on top of the
    // stack, and settop drops it along with any results, restoring the old stack height.
    const bool ok = 0 == luaL_dostring(L, chunk.c_str());
    if (!ok)
    {
        ADD_FAILURE() << lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return ok;
}

Kel::Program* HeadlessDisplay::DefaultProgram()
{
    // Made on the first call only and kept in Impl, which the destructor releases before the
    // runtime goes.
    if (!fImpl->defaultEffect.program)
    {
        fImpl->defaultEffect = GLTestPrograms::MakeDefaultEffect();
    }
    return fImpl->defaultEffect.program;
}

} // namespace Test
} // namespace Kel
