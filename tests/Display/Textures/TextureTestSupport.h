// What the texture tests share: a runtime over a plain-files game whose
// folder holds the test's images (made by ImageMagick), its display's
// texture factory, and bitmaps that report when they are read and deleted.
#ifndef KEL_TESTS_TEXTURETESTSUPPORT_H
#define KEL_TESTS_TEXTURETESTSUPPORT_H

#include "BitmapTestSupport.h"
#include "tests/Support/RuntimeFixture.h"

#include "Display/BufferBitmap.h"
#include "Display/Display.h"
#include "Display/TextureFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TextureTest {

// A buffer bitmap that records reads of its pixels and its deletion.
struct BitmapProbe
{
    bool alive = false;
    int reads = 0;
    int readsWhileAlive = 0;
};

inline std::shared_ptr<BitmapProbe> NewProbe()
{
    return std::make_shared<BitmapProbe>();
}

class ProbeBitmap : public Kel::BufferBitmap
{
public:
    // The probe is shared: the bitmap may die after the test's locals.
    ProbeBitmap(const std::shared_ptr<BitmapProbe>& probe, uint32_t w, uint32_t h, Format format = kRGBA)
        : Kel::BufferBitmap(nullptr, w, h, format, Kel::DeviceOrientation::kPortrait), fProbe(probe)
    {
        fProbe->alive = true;
        memset(WriteAccess(), 0x80, NumBytes());
    }
    ~ProbeBitmap() override { fProbe->alive = false; }

    const uint8_t* GetBits(Kel_Allocator* allocator) override
    {
        ++fProbe->reads;
        fProbe->readsWhileAlive += fProbe->alive ? 1 : 0;
        return Kel::BufferBitmap::GetBits(allocator);
    }

private:
    std::shared_ptr<BitmapProbe> fProbe;
};

// A loaded runtime (main not started) over a game folder for images.
class RuntimeWithTextures
{
public:
    RuntimeWithTextures()
    {
        game.Write("main.lua", "");
        harness.reset(new KelTest::Harness(game));
        EXPECT_EQ(Kel::Runtime::kLoadSuccess, harness->Load());
    }

    Kel::Runtime& Runtime() const { return *harness->runtime; }
    Kel::Display& Display() const { return harness->runtime->GetDisplay(); }
    Kel::TextureFactory& Factory() const { return Display().GetTextureFactory(); }
    std::string File(const std::string& name) const { return game.Path() + "/" + name; }

    // Runs ImageMagick's convert with the arguments, writing into the game
    // folder; the output file name is the last argument.
    bool Convert(const std::string& arguments, const std::string& output) const
    {
        return BitmapTest::RunShell("convert " + arguments + " '" + File(output) + "'");
    }

    // Display render calls (the scene's cadence runs in each).
    void RenderFrames(int n) const
    {
        for (int i = 0; i < n; i++)
        {
            Display().Render();
        }
    }

    void Destroy() { harness.reset(); }

    KelTest::TempGame game;
    std::unique_ptr<KelTest::Harness> harness;
};

} // namespace TextureTest

#endif // KEL_TESTS_TEXTURETESTSUPPORT_H
