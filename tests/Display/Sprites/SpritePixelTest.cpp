// Sprites and emitters drawn by the display on a headless GL context: a
// sprite shows its frames of the sheet as it plays, and both emitter types
// put their particles where their motion says.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/StageObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Scene/Display.h"
#include "Display/Sprites/EmitterObject.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Sprites/SpriteObjectSequence.h"
#include "Display/Sprites/SpritePlayer.h"
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace {

// Opaque RGBA colours. Black is what the tests expect wherever nothing was drawn.
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);
const Color kYellow(255, 255, 0, 255);
const Color kBlack(0, 0, 0, 255);

// Gives the display the fallback program and texture lookup that paints
// draw through while no effect system is installed.
void UseFallbacks(HeadlessGame& d)
{
    // The services come back as a copy, so the changes take effect only once they are set back on
    // the display.
    Kel::Paint::Services services = d.Display().GetPaintServices();
    services.textureOf = [](const Kel::TextureResource& r) { return r.GetTexture(); };
    services.fallbackProgram = d.DefaultProgram();
    d.Display().SetPaintServices(services);
}

// A texture of solid 16-pixel-wide columns in the given colours.
Kel::SharedPtr<Kel::TextureResource> Strip(HeadlessGame& d, const std::vector<Color>& colours,
                                           int height = 16)
{
    // Each colour gets a 16-pixel column, so four colours make a 64 x 16 texture.
    const int width = 16 * (int)colours.size();
    auto* bitmap = new Kel::BufferBitmap(d.Runtime().GetAllocator(), width, height,
                                         Kel::PlatformBitmap::kRGBA, Kel::DeviceOrientation::kPortrait);
    // Pixels are written row by row at four bytes each in RGBA order, and x / 16 picks the
    // column's colour.
    uint8_t* p = bitmap->WriteAccess();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x, p += 4)
        {
            const Color& c = colours[x / 16];
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
        }
    }
    // Every colour here has alpha 255, so marking the pixels premultiplied leaves their values
    // correct.
    bitmap->SetProperty(Kel::PlatformBitmap::kIsPremultiplied, true);
    return d.Display().GetTextureFactory().FindOrCreateFromPlatformBitmap(bitmap, false);
}

// Colour of the pixel at a content point (content equals pixels here).
Color At(HeadlessGame& d, int x, int y)
{
    return d.ReadPixels().At(x, y);
}

TEST(SpritePixels, APlayingSpriteShowsEachFrameOfTheSheetInTurn)
{
    // A 320 x 480 window with content of the same size makes content points equal pixels, which is
    // what At relies on.
    HeadlessGame d(320, 480, "content = { width = 320, height = 480 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    UseFallbacks(d);
    Kel_Allocator* allocator = d.Runtime().GetAllocator();
    const Kel::ImageSheet::Ref sheet(
        Kel::ImageSheet::NewFromTexture(allocator, Strip(d, { kRed, kGreen, kBlue, kYellow })));
    for (int i = 0; i < 4; ++i)
    {
        // Frame i covers the texture's column i, 16 pixels from x = 16 * i, so frames 0 to 3 are
        // red, green, blue and yellow.
        sheet.Get()->AddFrame(new Kel::ImageFrame(*sheet.Get(), 16 * i, 0, 16, 16, 1, 1, true));
    }
    Kel::SpriteObject* sprite = Kel::SpriteObject::Create(
        allocator, sheet, &d.Display().GetSpritePlayer(), &d.Display());
    lua_State* L = d.Runtime().L();
    // Leaves the table on top of the stack for Create to read at index -1. Four frames over 400 ms
    // with loopCount 1 give 100 ms per frame and a single pass.
    luaL_dostring(L, "return { start = 1, count = 4, time = 400, loopCount = 1 }");
    sprite->AddSequence(Kel::SpriteObjectSequence::Create(allocator, L, -1));
    lua_pop(L, 1);
    // Centred at (100, 200), the 64 x 64 sprite spans 68 to 132 across and 168 to 232 down. That
    // puts (72, 172) inside it and (60, 200) outside.
    sprite->Scale(4, 4, true); // 64 x 64 on screen
    sprite->Translate(100, 200);
    d.Stage().Insert(-1, sprite, false);

    // Before Play the sprite already shows its first frame, red.
    d.RunFrames();
    EXPECT_EQ(kRed, At(d, 100, 200));
    EXPECT_EQ(kRed, At(d, 72, 172)) << "the whole frame, scaled";
    EXPECT_EQ(kBlack, At(d, 60, 200)) << "nothing outside it";

    sprite->Play();
    std::vector<Color> seen;
    // Only changes of colour at the centre are recorded, so each frame should appear once, in
    // sheet order, however many display frames it lasts.
    for (int frame = 0; frame < 16; ++frame)
    {
        d.RunFrames();
        const Color c = At(d, 100, 200);
        if (seen.empty() || seen.back() != c)
        {
            seen.push_back(c);
        }
    }
    const std::vector<Color> expected = { kRed, kGreen, kBlue, kYellow };
    EXPECT_EQ(expected, seen);
    EXPECT_FALSE(sprite->IsPlaying());
}

// Builds a legacy-format emitter allowed one red, fully opaque, 20 x 20 particle. The fields
// argument adds the keys each test needs.
std::unique_ptr<Kel::EmitterObject> MakeEmitter(HeadlessGame& d, const std::string& fields,
                                                const Kel::SharedPtr<Kel::TextureResource>& texture)
{
    lua_State* L = d.Runtime().L();
    const std::string chunk = "return { textureFileName = 'dot', maxParticles = 1,"
        " particleLifespan = 100, duration = -1, blendFuncSource = 1, blendFuncDestination = 771,"
        " startColorRed = 1, startColorAlpha = 1, finishColorRed = 1, finishColorAlpha = 1,"
        " startParticleSize = 20, finishParticleSize = 20, " + fields + " }";
    // EXPECT rather than ASSERT: a failed chunk doesn't end the helper, which still pops one value
    // and goes on.
    EXPECT_EQ(0, luaL_dostring(L, chunk.c_str()));
    std::unique_ptr<Kel::EmitterObject> e(new Kel::EmitterObject(d.Runtime().GetAllocator()));
    // Parameters are read from the table on top of the stack before it is popped.
    EXPECT_TRUE(e->ReadParameters(L, -1, Kel::EmitterObject::kLegacy));
    lua_pop(L, 1);
    e->SetTexture(texture, texture->GetTexture(), true);
    e->SetEmissionRate(1000);
    // The emitter is tied to the display's scene before the stage gets it.
    e->SetScene(&d.Display().GetScene());
    return e;
}

TEST(SpritePixels, GravityAndRadialEmittersDrawTheirParticles)
{
    HeadlessGame d(320, 480, "content = { width = 320, height = 480 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    UseFallbacks(d);
    const auto white = Strip(d, { Color(255, 255, 255, 255) });

    // A still gravity particle at the emitter, and a radial one 50 units to
    // its left (angle 0 puts it at (-radius, 0)).
    Kel::EmitterObject* gravity = MakeEmitter(d, "speed = 0", white).release();
    gravity->Translate(80, 100);
    d.Stage().Insert(-1, gravity, false);
    Kel::EmitterObject* radial = MakeEmitter(d, "emitterType = 1, maxRadius = 50, minRadius = 50", white).release();
    radial->Translate(250, 300);
    d.Stage().Insert(-1, radial, false);

    // Two display frames give each emitter time to emit its one allowed particle before the pixels
    // are read.
    d.RunFrames();
    d.RunFrames();
    const Pixels px = d.ReadPixels();
    EXPECT_EQ(1, gravity->GetParticleCount());
    EXPECT_EQ(1, radial->GetParticleCount());
    EXPECT_EQ(kRed, px.At(80, 100));
    // 400 = 20 * 20: the particle is centred on (80, 100) and fully red.
    EXPECT_EQ(400, px.Count(70, 90, 90, 110, kRed)) << "a 20 x 20 particle";
    EXPECT_EQ(kBlack, px.At(80, 115));
    // The radial particle sits at (250 - 50, 300) = (200, 300).
    EXPECT_EQ(kRed, px.At(200, 300));
    EXPECT_EQ(400, px.Count(190, 290, 210, 310, kRed));
    EXPECT_EQ(kBlack, px.At(250, 300)) << "radial particles orbit the emitter, not sit on it";
}

} // namespace
