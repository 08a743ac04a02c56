// A removed emitter hands its particle geometry to the scene's release
// queue, as every other display object hands its geometry, instead of
// deleting it when the orphan collection deletes the emitter: the frames
// around the removal draw on a headless GL display, and a probe on the
// geometry tells in which render call it died.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"
#include "Display/Sprites/EmitterObject.h"
#include "Renderer/Geometry.h"
#include "Renderer/MCPUResourceObserver.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;

namespace {

// Watches one resource and records the render call during which it was
// deleted (a resource tells its observer when it goes).
class DeletionProbe : public Kel::MCPUResourceObserver
{
public:
    void ReleaseAllGPUResources() override {}
    void AttachResource(Kel::CPUResource&) override {}
    void DetachResource(Kel::CPUResource&) override
    {
        deletedAt = fDisplay ? fDisplay->GetRenderCount() : 0;
    }

    void Watch(Kel::Display& display, Kel::CPUResource& resource)
    {
        fDisplay = &display;
        resource.AttachObserver(this);
    }

    uint32_t deletedAt = 0;

private:
    const Kel::Display* fDisplay = nullptr;
};

bool WriteWhitePNG(const std::string& path)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);

} // namespace

TEST(EmitterRelease, ARemovedEmittersGeometryWaitsInTheScenesReleaseQueue)
{
    DeletionProbe probe; // outlives the display, whatever the test's end
    HeadlessGame d(64, 64, "content = { width = 64, height = 64 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    ASSERT_TRUE(WriteWhitePNG(d.Path() + "/spark.png"));
    // A green square, and one still red particle drawn after it.
    ASSERT_TRUE(d.Run(R"(
        square = display.newRect(8, 8, 12, 12)
        square:setFillColor(0, 1, 0)
        em = display.newEmitter({ textureFileName = 'spark.png', maxParticles = 1,
            particleLifespan = 100, duration = -1, speed = 0,
            startParticleSize = 16, finishParticleSize = 16,
            startColorRed = 1, startColorAlpha = 1, finishColorRed = 1, finishColorAlpha = 1,
            blendFuncSource = 1, blendFuncDestination = 771 })
        em.x, em.y = 40, 40
        em.emissionRateInParticlesPerSeconds = 1000
    )"));
    Kel::Display& display = d.Display();
    Kel::Scene& scene = display.GetScene();
    auto* emitter = dynamic_cast<Kel::EmitterObject*>(d.Stage().ChildAt(d.Stage().NumChildren() - 1));
    ASSERT_NE(nullptr, emitter);
    for (int i = 0; i < 3; ++i)
    {
        d.RunFrames();
    }
    ASSERT_EQ(1, emitter->GetParticleCount());
    ASSERT_EQ(kRed, d.ReadPixels().At(40, 40)) << "the particle is drawn";
    ASSERT_NE(nullptr, emitter->GetGeometry());
    // The emitter never gives the probe a non-const path to its geometry;
    // watching it changes nothing the emitter or the renderer sees.
    probe.Watch(display, const_cast<Kel::Geometry&>(*emitter->GetGeometry()));

    ASSERT_TRUE(d.Run("em:removeSelf(); em = nil"));
    emitter = nullptr; // the scene's to delete now
    ASSERT_EQ(1, scene.GetOrphanage()->NumChildren());
    uint32_t collectedAt = 0;
    const uint32_t removedAt = display.GetRenderCount();
    while (0 == probe.deletedAt && display.GetRenderCount() < removedAt + 64)
    {
        d.Invalidate(); // every render call draws a frame
        d.RunFrames();
        if (0 == collectedAt && 0 == scene.GetOrphanage()->NumChildren())
        {
            collectedAt = display.GetRenderCount();
        }
    }
    ASSERT_NE(0u, collectedAt) << "the orphan collection deleted the emitter";
    // A released resource lives through the rest of the render call that
    // released it and a whole 4-frame period after: it is deleted at the
    // second 4-frame step from there, 5 to 8 render calls later.
    EXPECT_GE(probe.deletedAt, collectedAt + 5) << "emitter collected in render call " << collectedAt;
    EXPECT_LE(probe.deletedAt, collectedAt + 8) << "emitter collected in render call " << collectedAt;

    d.Invalidate();
    d.RunFrames();
    EXPECT_NE(kRed, d.ReadPixels().At(40, 40)) << "the removed particle is gone";
    EXPECT_EQ(kGreen, d.ReadPixels().At(8, 8)) << "the rest still draws";
}
