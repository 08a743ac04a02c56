// Snapshots and canvas textures on a headless display whose content units
// are pixels: groups rendered into a texture through a frame buffer come
// back on screen upright, with the snapshot's clear colour, its canvas
// painting over what is there (append and discard), and canvases drawing
// only their new objects unless asked to draw everything again.
#include "tests/Support/HeadlessGame.h"

#include "Display/Captures/CaptureEventObject.h"
#include "Display/Captures/SnapshotObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResourceCanvas.h"
#include "Display/Textures/TextureResourceCapture.h"
#include "Renderer/RGBA.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <memory>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace {

// Expected colours as read back from the screen; kBlack is what the tests expect wherever nothing
// was drawn, including where a canvas was cleared to transparent.
const Color kRed(255, 0, 0, 255);
const Color kBlue(0, 0, 255, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlack(0, 0, 0, 255);

// Turns a test colour into the engine's packed colour through RGBA::Pack, so paints and clear
// colours use the same values the readback is compared against.
Kel::Color Pack(const Color& c)
{
    Kel::RGBA v = { c.r, c.g, c.b, c.a };
    return v.Pack();
}

class SnapshotTest : public ::testing::Test
{
protected:
    // The screen and the content are both 64 x 64, so one content unit is one pixel: Translate
    // positions map straight onto ReadPixels coordinates, and (32, 32) is the centre.
    SnapshotTest() : d(64, 64, "content = { width = 64, height = 64 }") {}

    void SetUp() override
    {
        // A display without headless support stops here, before the paint services are touched.
        KEL_REQUIRE_HEADLESS_GAME(d);
        // Read, change one field and write back, so the other paint services stay as they were and
        // only the fallback program is set to the default one.
        Kel::Paint::Services services = d.Display().GetPaintServices();
        services.fallbackProgram = d.DefaultProgram();
        d.Display().SetPaintServices(services);
    }

    // A w x h rectangle of colour c centred at (x, y) in the group.
    Kel::RectObject* Rect(Kel::GroupObject& group, float x, float y, float w, float h, const Color& c)
    {
        // The paint has an empty texture pointer, so the rectangle is a flat fill of c; later
        // rectangles in the same group draw over earlier ones, which the first test relies on.
        Kel::RectObject* r = Kel::RectObject::NewRect(d.Runtime().GetAllocator(), w, h);
        r->SetFill(new Kel::Paint(Kel::SharedPtr<Kel::TextureResource>(), Pack(c)));
        r->Translate(x, y);
        group.Insert(-1, r, false);
        return r;
    }

    // A 32 x 32 snapshot centred on the screen.
    Kel::SnapshotObject* Snapshot()
    {
        auto* s = new Kel::SnapshotObject(d.Runtime().GetAllocator(), d.Display(), 32, 32);
        s->Initialize(nullptr, d.Display(), 32, 32);
        // Centred at (32, 32), the 32 x 32 snapshot covers screen pixels 16 to 47 on each axis.
        s->Translate(32, 32);
        d.Stage().Insert(-1, s, false);
        return s;
    }

    HeadlessGame d;
};

TEST_F(SnapshotTest, TheGroupIsRenderedIntoTheTextureUpright)
{
    Kel::SnapshotObject* s = Snapshot();
    // Red fills the snapshot, blue its top left quarter.
    Rect(s->GetGroup(), 0, 0, 32, 32, kRed);
    // Centred at (-8, -8) in the group, the 16 x 16 square spans -16 to 0, which is screen 16 to
    // 32; blue at (20, 20) rather than (20, 43) shows the texture was not flipped vertically.
    Rect(s->GetGroup(), -8, -8, 16, 16, kBlue);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kBlue, px.At(20, 20));
    EXPECT_EQ(kRed, px.At(43, 20));
    EXPECT_EQ(kRed, px.At(20, 43));
    EXPECT_EQ(kRed, px.At(43, 43));
    EXPECT_EQ(kBlack, px.At(8, 8)) << "nothing outside the snapshot";
    // Once the frame has rendered the snapshot, its render flags are cleared.
    EXPECT_EQ(0, s->GetRenderFlags());

    // Without an invalidation the texture keeps its content.
    s->GetGroup().Remove(1);
    // This redraws the scene but does not render the snapshot's texture again, so the removed blue
    // square still shows until the group is marked dirty.
    d.Invalidate();
    d.RunFrames();
    EXPECT_EQ(kBlue, d.ReadPixels().At(20, 20));
    s->SetDirty(Kel::SnapshotObject::kRenderMain);
    d.RunFrames();
    EXPECT_EQ(kRed, d.ReadPixels().At(20, 20)) << "rendered again after invalidate";
}

TEST_F(SnapshotTest, TheClearColourFillsAnEmptyGroup)
{
    Kel::SnapshotObject* s = Snapshot();
    // With no children, the texture holds only the clear colour, sampled at the centre.
    s->SetClearColor(Pack(kRed));
    d.RunFrames();
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32));
}

TEST_F(SnapshotTest, CanvasChildrenPaintOverAndThenMoveByMode)
{
    // Append moves the canvas child into the group, giving red plus blue; discard drops it,
    // leaving only red.
    struct Case { Kel::SnapshotObject::CanvasMode mode; int mainChildren; };
    const Case cases[] = { { Kel::SnapshotObject::kAppendMode, 2 }, { Kel::SnapshotObject::kDiscardMode, 1 } };
    for (const Case& c : cases)
    {
        Kel::SnapshotObject* s = Snapshot();
        s->SetCanvasMode(c.mode);
        Rect(s->GetGroup(), 0, 0, 32, 32, kRed);
        d.RunFrames();
        // At (8, 8) the square spans group 0 to 16, so screen 32 to 48: the bottom right quarter,
        // sampled at (43, 43).
        Kel::RectObject* blue = Rect(s->GetCanvas(), 8, 8, 16, 16, kBlue);
        s->SetDirty(Kel::SnapshotObject::kRenderCanvas);
        d.RunFrames();
        Pixels px = d.ReadPixels();
        EXPECT_EQ(kBlue, px.At(43, 43)) << Kel::SnapshotObject::StringForCanvasMode(c.mode);
        EXPECT_EQ(kRed, px.At(20, 20)) << "kept, not cleared";
        EXPECT_EQ(0, s->GetCanvas().NumChildren());
        EXPECT_EQ(c.mainChildren, s->GetGroup().NumChildren());
        if (Kel::SnapshotObject::kAppendMode == c.mode)
        {
            // Only in append mode does the canvas child end up with the main group as its parent.
            EXPECT_EQ(&s->GetGroup(), blue->GetParent());
        }
        // A discarded child went to the orphanage, which the frame's
        // collection has emptied by now.
        d.Stage().Remove(d.Stage().Find(s));
    }
}

TEST_F(SnapshotTest, BothFlagsInAppendModeRenderEverythingWithOneClear)
{
    Kel::SnapshotObject* s = Snapshot();
    // The snapshot has not been rendered yet, so the first frame renders the group and the canvas
    // together; blue over red shows a single clear was used, and two group children show that a
    // new snapshot appends.
    Rect(s->GetGroup(), 0, 0, 32, 32, kRed);
    Rect(s->GetCanvas(), 8, 8, 16, 16, kBlue);
    s->SetDirty(Kel::SnapshotObject::kRenderCanvas);
    d.RunFrames();
    EXPECT_EQ(kBlue, d.ReadPixels().At(43, 43));
    EXPECT_EQ(2, s->GetGroup().NumChildren());
}

TEST_F(SnapshotTest, TextureSettingsAreTheFillTexturesAndRedraw)
{
    Kel::SnapshotObject* s = Snapshot();
    d.RunFrames();
    // The count is taken after a frame has settled, so the increase below comes from the filter
    // change alone.
    uint32_t drawn = d.Display().GetScene().GetDrawnFrameCount();
    s->SetTextureFilter(Kel::Texture::kNearest);
    EXPECT_EQ(Kel::Texture::kNearest, s->GetFillTexture()->GetFilter());
    EXPECT_EQ(Kel::Texture::kNearest, s->GetTextureFilter());
    d.RunFrames();
    // Exactly one more drawn frame: the filter change asked for one redraw, however many frames
    // RunFrames ran.
    EXPECT_EQ(drawn + 1, d.Display().GetScene().GetDrawnFrameCount());
}

TEST(SnapshotModesTest, NamesMapToFlagsAndModes)
{
    // Only the exact lowercase "canvas" selects canvas rendering; null and "Canvas" fall back to
    // kRenderMain.
    EXPECT_EQ(Kel::SnapshotObject::kRenderCanvas, Kel::SnapshotObject::InvalidateFlagForString("canvas"));
    EXPECT_EQ(Kel::SnapshotObject::kRenderMain, Kel::SnapshotObject::InvalidateFlagForString(nullptr));
    EXPECT_EQ(Kel::SnapshotObject::kRenderMain, Kel::SnapshotObject::InvalidateFlagForString("Canvas"));
    // Any name other than "discard" gives append, and an unknown mode value such as 7 is named
    // "append".
    EXPECT_EQ(Kel::SnapshotObject::kDiscardMode, Kel::SnapshotObject::CanvasModeForString("discard"));
    EXPECT_EQ(Kel::SnapshotObject::kAppendMode, Kel::SnapshotObject::CanvasModeForString("other"));
    EXPECT_STREQ("append", Kel::SnapshotObject::StringForCanvasMode(7));
}

// Canvas textures --------------------------------------------------------

class CanvasTest : public SnapshotTest
{
protected:
    // A 32 x 32 canvas shown by a rectangle centred on the screen.
    Kel::TextureResourceCanvas* Canvas(const char* name, bool isMask = false)
    {
        Kel::TextureFactory& factory = d.Display().GetTextureFactory();
        Kel::SharedPtr<Kel::TextureResource> ref = factory.CreateCanvas(name, 32, 32, 32, 32, isMask);
        EXPECT_EQ(Kel::TextureResource::kTextureCanvas, ref->GetType());
        // A second call with the same name returns the cached resource, and its different sizes
        // are ignored.
        EXPECT_EQ(ref, factory.CreateCanvas(name, 8, 8, 8, 8, false)) << "the name finds the cached one";
        factory.Retain(ref);
        Kel::RectObject* r = Kel::RectObject::NewRect(d.Runtime().GetAllocator(), 32, 32);
        r->SetFill(new Kel::BitmapPaint(ref));
        r->Translate(32, 32);
        d.Stage().Insert(-1, r, false);
        // The cast relies on the type checked above being kTextureCanvas.
        return static_cast<Kel::TextureResourceCanvas*>(&*ref);
    }
};

TEST_F(CanvasTest, ObjectsDrawnIntoACanvasShowWhereTheCanvasIsDrawn)
{
    Kel::TextureResourceCanvas* canvas = Canvas("c1");
    // Centred at (-8, -8), the square lands in the canvas' top left quarter, which the rectangle
    // shows at screen (20, 20).
    Rect(canvas->GetChildrenGroup(), -8, -8, 16, 16, kGreen);
    canvas->Invalidate(false, false);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kGreen, px.At(20, 20));
    EXPECT_EQ(kBlack, px.At(43, 43)) << "the first update cleared to transparent";
    // After the update the drawn object has left the children group for the cache group, which is
    // how later updates draw only new objects.
    EXPECT_EQ(0, canvas->GetChildrenGroup().NumChildren());
    EXPECT_EQ(1, canvas->GetCacheGroup().NumChildren());

    // A plain update adds only the new object over the old pixels.
    Rect(canvas->GetChildrenGroup(), 8, 8, 16, 16, kRed);
    canvas->Invalidate(false, false);
    d.RunFrames();
    px = d.ReadPixels();
    EXPECT_EQ(kGreen, px.At(20, 20));
    EXPECT_EQ(kRed, px.At(43, 43));

    // Clear with a new background and draw everything again.
    canvas->SetClearColor(Pack(kBlue));
    // Together these two calls clear to the new blue background and redraw every cached object, so
    // green and red survive while the top right quarter, which no rectangle covers, turns blue.
    canvas->Invalidate(true, false);
    canvas->Invalidate(false, true);
    d.RunFrames();
    px = d.ReadPixels();
    EXPECT_EQ(kGreen, px.At(20, 20));
    EXPECT_EQ(kRed, px.At(43, 43));
    EXPECT_EQ(kBlue, px.At(43, 20));
}

TEST_F(CanvasTest, AnAnchorOfMinusHalfRendersFromTheOrigin)
{
    Kel::TextureResourceCanvas* canvas = Canvas("c2", true);
    EXPECT_EQ(Kel::Texture::kRGBA, canvas->GetTexture()->GetFormat()) << "a mask canvas is RGBA too";
    // An anchor of -0.5 puts the canvas origin at its corner instead of its centre, so the square
    // at (8, 8), which spans 8 to 24, shows in the top left quarter instead of the bottom right as
    // in the previous test.
    canvas->SetAnchorX(-0.5f);
    canvas->SetAnchorY(-0.5f);
    Rect(canvas->GetChildrenGroup(), 8, 8, 16, 16, kGreen);
    canvas->Invalidate(false, false);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kGreen, px.At(20, 20));
    EXPECT_EQ(kBlack, px.At(43, 43));
}

TEST_F(CanvasTest, ACaptureTextureIsRGBWithFrameBufferOnlyForBlits)
{
    Kel::TextureFactory& factory = d.Display().GetTextureFactory();
    std::unique_ptr<Kel::TextureResourceCapture> plain(
        Kel::TextureResourceCapture::Create(factory, 16, 16, 16, 16, false));
    std::unique_ptr<Kel::TextureResourceCapture> blit(
        Kel::TextureResourceCapture::Create(factory, 16, 16, 16, 16, true));
    EXPECT_EQ(Kel::Texture::kRGB, plain->GetTexture()->GetFormat());
    EXPECT_EQ(Kel::TextureResource::kTextureCapture, plain->GetType());
    EXPECT_EQ(nullptr, plain->GetFrameBufferObject());
    EXPECT_NE(nullptr, blit->GetFrameBufferObject());
    // A zero in one of the sizes makes creation fail with nullptr.
    EXPECT_EQ(nullptr, Kel::TextureResourceCapture::Create(factory, 16, 16, 0, 16, false));
}

TEST_F(CanvasTest, ACaptureObjectCopiesTheScreenUnderIt)
{
    Kel::TextureFactory& factory = d.Display().GetTextureFactory();
    Kel::SharedPtr<Kel::TextureResource> ref = factory.CreateCapture("cap", 16, 16, 16, 16);
    ASSERT_EQ(Kel::TextureResource::kTextureCapture, ref->GetType());
    auto* capture = static_cast<Kel::TextureResourceCapture*>(ref.Get());
    // GetSelf yields a pointer equal to the factory's reference to the same resource.
    EXPECT_EQ(ref, Kel::SharedPtr<Kel::TextureResource>(capture->GetSelf())) << "the self pointer";
    // Red over the top half of the captured square, green under it.
    Rect(d.Stage(), 16, 12, 20, 8, kRed);
    Rect(d.Stage(), 16, 20, 20, 8, kGreen);
    auto* marker = new Kel::CaptureEventObject(d.Runtime().GetAllocator(), capture->GetSelf());
    marker->Translate(16, 16);
    d.Stage().Insert(-1, marker, false);
    Kel::RectObject* shown = Kel::RectObject::NewRect(d.Runtime().GetAllocator(), 16, 16);
    shown->SetFill(new Kel::BitmapPaint(ref));
    // Centred at (48, 48), the copy spans 40 to 56, so red should fill y 40 to 48 and green y 48
    // to 56.
    shown->Translate(48, 48);
    d.Stage().Insert(-1, shown, false);
    d.RunFrames();
    Pixels px = d.ReadPixels();
    // The picture arrives the right way up: red over green.
    // (Edge pixels blend with the filter; the bands stay clear of them.)
    EXPECT_EQ(60, px.Count(42, 41, 54, 46, kRed));
    EXPECT_EQ(60, px.Count(42, 50, 54, 55, kGreen));
    EXPECT_EQ(kBlack, px.At(48, 36)) << "nothing beyond the captured square";

    // A released capture leaves its marker doing nothing.
    shown->SetFill(nullptr);
    // With the fill and the local reference both dropped, the only expectation is that drawing the
    // next frame completes.
    ref = Kel::SharedPtr<Kel::TextureResource>();
    d.Invalidate();
    d.RunFrames();
}

} // namespace
