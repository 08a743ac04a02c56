// Effects on paints in the display's real frames: a shape's paint draws
// with the display's shader factory (its own effect, else the default
// colour shader), and a game changing an effect's parameters from Lua
// changes the next frame.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectObject.h"
#include "Display/Objects/StageObject.h"
#include "Lua/Lua.h"
#include "Renderer/RGBA.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;

namespace {

// Swaps red and blue, times a uniform level.
const char kSwapEffect[] =
    "{ category = 'filter', name = 'swap', uniformData = { { name = 'level', type = 'scalar', index = 0,"
    "  default = 1 } }, fragment = [[uniform P_COLOR float u_UserData0;\n"
    "P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return v_ColorScale.bgra * u_UserData0; }]] }";

// Red from the first per-vertex parameter.
const char kRampEffect[] =
    "{ category = 'generator', name = 'ramp', vertexData = { { name = 'red', index = 0, default = 0.5 } },"
    "  fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return vec4( v_UserData.x, 0.0, 0.0, 1.0 ); }]] }";

Kel::Color Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return (Kel::Color)r | ((Kel::Color)g << 8) | ((Kel::Color)b << 16) | ((Kel::Color)a << 24);
}

struct Scene
{
    explicit Scene(HeadlessGame& d) : display(d) {}

    // A 32 x 32 rectangle with its top left at (x, y), filled with colour.
    Kel::Paint* AddRect(float x, float y, Kel::Color color)
    {
        Kel::RectObject* rect = Kel::RectObject::NewRect(display.Runtime().GetAllocator(), 32, 32);
        rect->Translate(x + 16, y + 16);
        display.Stage().Insert(-1, rect, false);
        Kel::Paint* paint = new Kel::Paint(Kel::SharedPtr<Kel::TextureResource>(), color);
        rect->SetFill(paint);
        return paint;
    }

    bool Define(const char* source)
    {
        lua_State* L = display.Runtime().L();
        if (0 != luaL_dostring(L, (std::string("return ") + source).c_str()))
        {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return false;
        }
        bool result = display.Display().GetShaderFactory()->DefineEffect(L, -1);
        lua_pop(L, 1);
        return result;
    }

    // The paint's effect becomes the Lua global `name`.
    void Expose(Kel::Paint& paint, const char* name)
    {
        lua_State* L = display.Runtime().L();
        paint.GetEffect()->PushProxy(L);
        lua_setglobal(L, name);
    }

    HeadlessGame& display;
};

} // namespace

TEST(ShaderPaint, PaintsDrawWithTheirEffectsAndFollowLua)
{
    HeadlessGame d(64, 64, "content = { width = 64, height = 64 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    Kel::ShaderFactory* factory = d.Display().GetShaderFactory();
    ASSERT_NE(nullptr, factory);
    Scene scene(d);
    ASSERT_TRUE(scene.Define(kSwapEffect));
    ASSERT_TRUE(scene.Define(kRampEffect));

    Kel::Paint* plain = scene.AddRect(0, 0, Pack(255, 0, 0, 255));
    Kel::Paint* swapped = scene.AddRect(32, 0, Pack(255, 0, 0, 255));
    Kel::Paint* ramp = scene.AddRect(0, 32, Pack(255, 255, 255, 255));
    swapped->SetEffect(factory->NewShader(Kel::ShaderName("filter.custom.swap")));
    ramp->SetEffect(factory->NewShader(Kel::ShaderName("generator.custom.ramp")));
    ASSERT_TRUE(swapped->GetEffect() && ramp->GetEffect());
    EXPECT_EQ(nullptr, plain->GetEffect());

    d.RunFrames();
    Kel::Test::Pixels px = d.ReadPixels();
    EXPECT_TRUE(px.At(16, 16).Near(Color(255, 0, 0, 255))) << px.At(16, 16);
    EXPECT_TRUE(px.At(48, 16).Near(Color(0, 0, 255, 255))) << px.At(48, 16);
    EXPECT_TRUE(px.At(16, 48).Near(Color(128, 0, 0, 255), 2)) << px.At(16, 48);

    scene.Expose(*swapped, "swap");
    scene.Expose(*ramp, "ramp");
    ASSERT_TRUE(d.Run("assert(swap.level == 1); swap.level = 0.5; ramp.red = 1"));
    d.RunFrames();
    px = d.ReadPixels();
    EXPECT_TRUE(px.At(48, 16).Near(Color(0, 0, 128, 255), 2)) << px.At(48, 16); // over opaque black
    EXPECT_TRUE(px.At(16, 48).Near(Color(255, 0, 0, 255))) << px.At(16, 48);

    // Removing the effect goes back to the plain colour.
    swapped->SetEffect(nullptr);
    d.RunFrames();
    EXPECT_TRUE(d.ReadPixels().At(48, 16).Near(Color(255, 0, 0, 255))) << d.ReadPixels().At(48, 16);
    ASSERT_TRUE(d.Run("assert(swap.level == nil)")) << "the replaced effect's Lua object is inert";
}
