// Paints: what a paint writes into render data and vertices, which of the
// observer's dirty bits its changes raise, its effect slot, the services of
// its object's display, and its death with and without an observer.
#include "tests/Display/Objects/TreeFixture.h"
#include "tests/Display/Paths/ShapeTestSupport.h"

#include "Lua/LuaUserdataProxy.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/Texture.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include <memory>

using namespace Kel;
using namespace KelTest;

namespace
{

using PaintTest = ::testing::Test;

// The texture of a paint without a resource is the fallback of its object's
// display (here the stage's own, a stage without a display).
TEST_F(PaintTest, FirstUpdateWritesBlendThenOnlyTheTexture)
{
    Paint::Services services = {};
    Texture* white = reinterpret_cast<Texture*>(0x1000);
    services.fallbackTexture = white;
    StageFixture f;
    f.stage->SetPaintServices(services);
    ProbeObject* object = new ProbeObject;
    f.stage->Insert(-1, object, false);

    // The paint is stack-allocated while the object belongs to the stage, so the object outlives
    // every paint update below.
    Paint paint;
    paint.SetObserver(object);
    paint.SetBlend(RenderTypes::kAdd);
    RenderData data;
    // The first update after SetBlend writes both the blend mode and the fallback texture into the
    // render data.
    paint.UpdatePaint(data);
    EXPECT_EQ(BlendMode(RenderTypes::kAdd, true), data.fBlendMode);
    EXPECT_EQ(white, data.fFillTexture0);

    // Both fields are overwritten with other values so the second update shows which of them it
    // writes again.
    data.fBlendMode = BlendMode(RenderTypes::kMultiply, true);
    data.fFillTexture0 = nullptr;
    // Nothing has changed since the first update, so the blend is left alone, but the texture is
    // written again.
    paint.UpdatePaint(data);
    EXPECT_EQ(BlendMode(RenderTypes::kMultiply, true), data.fBlendMode) << "blend not rewritten";
    EXPECT_EQ(white, data.fFillTexture0) << "the texture is written every time";
}

// Two trees side by side (as two displays) keep their own services: setting
// one's never reaches the other's paints, and a paint of an object on no
// stage does without.
TEST_F(PaintTest, EachStageServesOnlyItsOwnPaints)
{
    // Each fixture builds its own stage, so the two service sets never share state.
    StageFixture a;
    StageFixture b;
    Paint::Services forA = {};
    forA.fallbackTexture = reinterpret_cast<Texture*>(0x1000);
    a.stage->SetPaintServices(forA);
    Paint::Services forB = {};
    forB.fallbackTexture = reinterpret_cast<Texture*>(0x2000);
    b.stage->SetPaintServices(forB);

    ProbeObject* onA = new ProbeObject;
    a.stage->Insert(-1, onA, false);
    ProbeObject* onB = new ProbeObject;
    b.stage->Insert(-1, onB, false);
    // This object lives on no stage, so its paint has no services to ask.
    ProbeObject offStage;

    Paint paintA;
    paintA.SetObserver(onA);
    Paint paintB;
    paintB.SetObserver(onB);
    Paint paintOff;
    paintOff.SetObserver(&offStage);
    // With no observer at all, GetTexture also yields null.
    Paint paintAlone;

    EXPECT_EQ(forA.fallbackTexture, paintA.GetTexture());
    EXPECT_EQ(forB.fallbackTexture, paintB.GetTexture());
    EXPECT_EQ(nullptr, paintOff.GetTexture());
    EXPECT_EQ(nullptr, paintAlone.GetTexture());
    EXPECT_EQ(nullptr, paintA.GetShader(nullptr)) << "no display, no default effect";

    // Moving the object to the other tree moves the paint to its services.
    b.stage->Insert(-1, onA, false);
    // Re-inserting onA into stage b moves it there, and the paint's texture now comes from forB
    // with no call on the paint.
    EXPECT_EQ(forB.fallbackTexture, paintA.GetTexture());
}

TEST_F(PaintTest, ChangesRaiseTheObserversMatchingBits)
{
    ProbeObject object;
    // The paint starts red and opaque, so setting that same colour in the first case raises
    // nothing.
    Paint paint(SharedPtr<TextureResource>(), Pack(255, 0, 0, 255));
    paint.SetObserver(&object);

    struct Case
    {
        const char* what;
        void (*change)(Paint&);
        uint16_t raised;
    };
    // The cases run in order on one paint, so "same blend" relies on kNormal being the blend
    // before any change, and "new blend" then moves it to kScreen.
    const Case cases[] = {
        { "same colour", [](Paint& p) { p.SetColor(Pack(255, 0, 0, 255)); }, 0 },
        { "new colour", [](Paint& p) { p.SetColor(Pack(0, 0, 255, 255)); }, DisplayObject::kColorFlag },
        { "same blend", [](Paint& p) { p.SetBlend(RenderTypes::kNormal); }, 0 },
        { "new blend", [](Paint& p) { p.SetBlend(RenderTypes::kScreen); }, DisplayObject::kPaintFlag },
        { "new equation", [](Paint& p) { p.SetBlendEquation(2); }, DisplayObject::kPaintFlag },
        { "texture transform", [](Paint& p) { p.Invalidate(16); }, DisplayObject::kGeometryFlag },
        { "uniform data", [](Paint& p) { p.Invalidate(8); }, DisplayObject::kPaintFlag },
        { "a combination", [](Paint& p) { p.Invalidate(3); }, 0 },
    };
    for (const Case& c : cases)
    {
        // Clearing before each change means the bits compared belong to that change alone.
        object.ClearDirty();
        c.change(paint);
        EXPECT_EQ(c.raised, object.GetDirtyBits() & 0x7f) << c.what;
    }
}

TEST_F(PaintTest, UpdateColorPremultipliesAndScalesPerVertexColours)
{
    Geometry geometry(nullptr, Geometry::kTriangleStrip, 3, 0, false);
    geometry.SetVerticesUsed(3);
    RenderData data;
    data.fGeometry = &geometry;

    // Plain colour: alpha modulated, then premultiplied (>> 8).
    Paint plain(SharedPtr<TextureResource>(), Pack(200, 100, 50, 255));
    // Alpha 255 scaled by 128 gives (255 * 128) >> 8 = 127, and red then becomes (200 * 127) >> 8
    // = 99, green 49, and blue 24.
    plain.UpdateColor(data, 128);
    const Geometry::Vertex& v = geometry.GetVertexData()[2];
    EXPECT_EQ(127, v.as);
    EXPECT_EQ((200 * 127) >> 8, v.rs);
    EXPECT_EQ((100 * 127) >> 8, v.gs);
    EXPECT_EQ((50 * 127) >> 8, v.bs);

    // Only vertices 0 and 1 get their own colours below.
    Array<Color> colors(nullptr);
    geometry.AttachPerVertexColors(&colors, 3);
    geometry.SetVertexColor(0, Pack(10, 20, 30, 40));
    geometry.SetVertexColor(1, Pack(255, 255, 255, 255));

    Paint white;
    // A white paint at full alpha leaves each per-vertex colour as it was set.
    white.UpdateColor(data, 255);
    EXPECT_EQ(10, geometry.GetVertexData()[0].rs) << "white at full alpha copies";
    EXPECT_EQ(40, geometry.GetVertexData()[0].as);
    EXPECT_EQ(255, geometry.GetVertexData()[1].gs);

    // Vertex 1's red becomes (255 * 126) >> 8 = 125 and its alpha (255 * 127) >> 8 = 126, while
    // vertex 0's alpha becomes (40 * 127) >> 8 = 19.
    white.UpdateColor(data, 128);
    // c = (255, 255, 255, 127) premultiplied to (126, 126, 126, 127).
    EXPECT_EQ((255 * 126) >> 8, geometry.GetVertexData()[1].rs);
    EXPECT_EQ((255 * 127) >> 8, geometry.GetVertexData()[1].as);
    EXPECT_EQ((40 * 127) >> 8, geometry.GetVertexData()[0].as);
}

TEST_F(PaintTest, PerVertexEffectRaisesColourThenFillsUserData)
{
    SharedPtr<ShaderResource> resource(new ShaderResource(nullptr, kCategoryFilter, "filter.test"));
    // With no uniforms in use, attaching the effect marks only the vertex flag and not the uniform
    // flag.
    resource->SetUsesUniforms(false);
    ShaderData* parameters = new ShaderData(WeakPtr<ShaderResource>(resource));
    Shader* effect = new Shader(nullptr, resource, parameters);
    // The four per-vertex parameters get the values 1 to 4.
    for (int i = 0; i < 4; ++i)
    {
        parameters->SetVertexData(i, float(i + 1));
    }

    ProbeObject object;
    Paint paint;
    paint.SetObserver(&object);
    object.ClearDirty();
    // Attaching the effect raises the colour, paint and program bits together on the observer.
    paint.SetEffect(effect);
    EXPECT_TRUE(paint.IsDirty(Paint::kEffectVertexFlag));
    EXPECT_FALSE(paint.IsDirty(Paint::kEffectUniformFlag));
    EXPECT_EQ(DisplayObject::kColorFlag | DisplayObject::kPaintFlag | DisplayObject::kProgramFlag,
              object.GetDirtyBits() & 0x7f);
    // The effect keeps a link back to its paint, and that link is what later carries parameter
    // changes from the effect to the paint.
    EXPECT_EQ(&paint, effect->GetPaint());
    EXPECT_EQ(effect, paint.GetShader(nullptr)) << "its own effect before any default";

    Geometry geometry(nullptr, Geometry::kTriangleStrip, 2, 0, false);
    geometry.SetVerticesUsed(2);
    RenderData data;
    data.fGeometry = &geometry;
    // UpdateColor copies the effect's parameters into the user fields ux to uw of each vertex, so
    // ux is 1 and uw is 4, and it clears the vertex flag.
    paint.UpdateColor(data, 255);
    EXPECT_EQ(1.f, geometry.GetVertexData()[1].ux);
    EXPECT_EQ(4.f, geometry.GetVertexData()[1].uw);
    EXPECT_FALSE(paint.IsDirty(Paint::kEffectVertexFlag));

    // A parameter written from Lua reaches the paint and the object.
    object.ClearDirty();
    // Changing one parameter marks the paint dirty again and raises the object's colour bit.
    parameters->SetVertexData(2, 9.f);
    EXPECT_TRUE(paint.IsDirty(Paint::kEffectVertexFlag));
    EXPECT_TRUE(object.IsDirty(DisplayObject::kColorFlag));

    // After this call the effect has been deleted, so the local pointer to it must not be used.
    paint.SetEffect(nullptr); // deletes the effect
    EXPECT_EQ(nullptr, paint.GetEffect());
    EXPECT_EQ(nullptr, paint.GetShader(nullptr)) << "no effect and no display to ask for a default";
}

TEST_F(PaintTest, DyingWithAProxyButNoObserverDetachesIt)
{
    lua_State* L = luaL_newstate();
    LuaUserdataProxy::Initialize(L);
    Paint* paint = new Paint;
    // PushProxy leaves the proxy on top of the Lua stack, where ToProxy reads it.
    paint->PushProxy(L);
    LuaUserdataProxy* proxy = LuaUserdataProxy::ToProxy(L, -1);
    ASSERT_NE(nullptr, proxy);
    EXPECT_EQ(paint, proxy->GetObject());
    // Deleting the paint clears the proxy's object, so the proxy now holds null.
    delete paint; // no observer: nothing to queue the proxy on
    EXPECT_EQ(nullptr, proxy->GetObject());
    // The stack is emptied before the state is closed.
    lua_settop(L, 0);
    lua_close(L);
}

} // namespace
