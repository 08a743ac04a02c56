// What the texture tests share: a headless game whose folder holds the
// test's images (made by ImageMagick), its display's texture factory, and
// bitmaps that report when they are read and deleted.
#ifndef KEL_TESTS_DISPLAY_TEXTURES_TEXTURE_TEST_SUPPORT_H
#define KEL_TESTS_DISPLAY_TEXTURES_TEXTURE_TEST_SUPPORT_H

#include "tests/Support/BitmapTestSupport.h"
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/TextureFactory.h"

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

// A loaded game (main not started) whose folder takes the test's images
// (GameFolder::Convert makes them), with its display's texture factory.
class TextureGame : public Kel::Test::HeadlessGame
{
public:
    TextureGame()
    {
        Write("main.lua", "");
        EXPECT_EQ(Kel::Runtime::kLoadSuccess, Load());
    }

    Kel::TextureFactory& Factory() const { return Display().GetTextureFactory(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }

    // Display render calls (the scene's cadence runs in each).
    void RenderFrames(int n) const
    {
        for (int i = 0; i < n; i++)
        {
            Display().Render();
        }
    }
};

} // namespace TextureTest

#endif