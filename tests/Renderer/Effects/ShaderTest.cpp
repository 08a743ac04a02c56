// Shader instances: parameters read and written from Lua, independent
// clones, and a plugin data type's hooks around a draw.
#include "ShaderFixture.h"

#include "Core/HandleScope.h"
#include "Renderer/Geometry.h"
#include "Renderer/Null/NullRenderer.h"
#include "Renderer/RenderData.h"
#include "Renderer/Effects/ShaderComposite.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/ShaderResource.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Kel;
using KelTest::ShaderFactoryTest;

namespace {

// Fixture built on ShaderFactoryTest, which supplies the Lua state L, Define, New and the factory
// used below.
class ShaderTest : public ShaderFactoryTest
{
protected:
    // Runs a chunk with the shader's Lua object as the global `effect`.
    void Run(Shader& shader, const char* chunk)
    {
        shader.PushProxy(L);
        lua_setglobal(L, "effect");
        // On failure the Lua error message left on top of the stack is printed with the assertion.
        ASSERT_EQ(0, luaL_dostring(L, chunk)) << lua_tostring(L, -1);
    }
};

// What the hooks saw, in order.
std::vector<std::string> sCalls;
// When set, BeforeDraw issues a nested Draw; the second case expects it to add one insert but no
// extra entries in sCalls, so hooks do not run for the nested draw.
bool sDrawAgain = false;

// Hook arguments arrive as handles; each is resolved with its own handle type, and the null checks
// below guard against any that do not resolve.
void BeforeDraw(uintptr_t shader, void* extra, uintptr_t renderer, uintptr_t data)
{
    sCalls.push_back(std::string("before:") + (extra ? "extra" : "none"));
    Shader* self = HandleScope::Resolve<Shader>(shader, ShaderHandleType());
    Renderer* target = HandleScope::Resolve<Renderer>(renderer, RendererHandleType());
    const RenderData* renderData = HandleScope::Resolve<RenderData>(data, RenderDataHandleType());
    if (sDrawAgain && self && target && renderData)
    {
        self->Draw(*target, *renderData); // no hooks this time, no recursion
    }
}

void AfterDraw(uintptr_t, void*, uintptr_t, uintptr_t)
{
    sCalls.push_back("after");
}

// Records the size and mod it was given, adding ":program" only when the render data already holds
// a program and the shader handle is nonzero; the expected strings show Prepare sets the program
// before calling the hook and passes 1 for kTexCoordZ.
void Prepare(uintptr_t shader, void*, uintptr_t data, int width, int height, int mod)
{
    RenderData* renderData = HandleScope::Resolve<RenderData>(data, RenderDataHandleType());
    sCalls.push_back("prepare:" + std::to_string(width) + "x" + std::to_string(height) + ":" +
                     std::to_string(mod) + (renderData && renderData->fProgram && shader ? ":program" : ""));
}

} // namespace

TEST_F(ShaderTest, UniformParametersFromLua)
{
    // Uniform parameters map names to uniform indices; 'later' has no default.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'u', uniformData = {"
                       "  { name = 'v3', type = 'vec3', index = 0, default = { 1, 1, 1 } },"
                       "  { name = 's', type = 'scalar', index = 1, default = 2 },"
                       "  { name = 'later', type = 'vec4', index = 2 } } }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'lazy', uniformData = {"
                       "  { name = 'v4', type = 'vec4', index = 3 } } }"));
    std::unique_ptr<Shader> shader = New("filter.custom.u");
    ASSERT_NE(nullptr, shader);

    Run(*shader, "assert(effect.s == 2)");
    // Vector parameters read back as Lua tables with one entry per component.
    Run(*shader, "local v = effect.v3; assert(type(v) == 'table' and #v == 3 and v[1] == 1 and v[3] == 1)");
    // A short table fills the given components and zeroes the rest.
    Run(*shader, "effect.v3 = { 1, 2 }; local v = effect.v3; assert(v[1] == 1 and v[2] == 2 and v[3] == 0)");
    // A plain number is written to every component.
    Run(*shader, "effect.v3 = 5; local v = effect.v3; assert(v[1] == 5 and v[2] == 5 and v[3] == 5)");
    Run(*shader, "effect.s = 0.25; assert(effect.s == 0.25)");
    // Unknown names read as nil, and writing one does not create a field.
    Run(*shader, "assert(effect.nothing == nil); effect.nothing = 3; assert(effect.nothing == nil)");

    // A parameter without a default starts at zeros.
    std::unique_ptr<Shader> lazy = New("filter.custom.lazy");
    Run(*lazy, "local v = effect.v4; assert(#v == 4 and v[1] == 0 and v[4] == 0)");
    Run(*lazy, "effect.v4 = { 1, 2, 3, 4 }; assert(effect.v4[4] == 4)");
    // The uniform at index 3 carries the kVec4 type declared for 'v4'.
    EXPECT_EQ(Uniform::kVec4, lazy->GetData()->GetUniform(3)->GetDataType());

    // Two instances of one effect have independent parameters.
    std::unique_ptr<Shader> other = New("filter.custom.u");
    Run(*other, "assert(effect.s == 2)");
    // The clone carries the current values (0.25 and the broadcast 5), while `other`, made by New,
    // starts from the defaults.
    std::unique_ptr<Shader> clone(shader->Clone(nullptr));
    Run(*clone, "assert(effect.s == 0.25 and effect.v3[2] == 5)");
}

TEST_F(ShaderTest, VertexParametersFromLua)
{
    ASSERT_TRUE(Define("{ category = 'generator', name = 'v', vertexData = {"
                       "  { name = 'a', index = 0, default = 1 }, { name = 'd', index = 3, default = 4 } } }"));
    std::unique_ptr<Shader> shader = New("generator.custom.v");
    Run(*shader, "assert(effect.a == 1 and effect.d == 4 and effect.b == nil)");
    // A numeric string is accepted and stored as a float.
    Run(*shader, "effect.a = '2.5'");
    EXPECT_FLOAT_EQ(2.5f, shader->GetData()->GetVertexData(0));
    // The parameter declared at index 3 is read back at slot 7 and as the last of CopyVertexData's
    // four values.
    EXPECT_FLOAT_EQ(4.f, shader->GetData()->GetVertexData(7));
    float x, y, z, w;
    shader->GetData()->CopyVertexData(x, y, z, w);
    EXPECT_EQ((std::vector<float>{2.5f, 0, 0, 4}), (std::vector<float>{x, y, z, w}));

    // The parameter object goes inert when its shader dies.
    shader->PushProxy(L);
    lua_setglobal(L, "kept");
    shader.reset();
    // After the shader is destroyed, the proxy kept in Lua reads nil and accepts writes without
    // raising an error.
    ASSERT_EQ(0, luaL_dostring(L, "assert(kept.a == nil); kept.a = 3")) << lua_tostring(L, -1);
}

TEST_F(ShaderTest, PluginDataTypeHooksAroundTheDraw)
{
    // Zero-initialized so every hook and field not set below is empty.
    ZolvinEffectDataType record = {};
    record.size = sizeof(record);
    record.beforeDraw = &BeforeDraw;
    record.afterDraw = &AfterDraw;
    record.prepare = &Prepare;
    record.extraSpace = 16;
    ASSERT_TRUE(factory->RegisterDataType("hooks", &record));
    // The 'hooks' case still inserts a draw although skip is set here, so registering "hooks" must
    // have kept the earlier field values rather than reading this record later.
    record.skip = 1;
    ASSERT_TRUE(factory->RegisterDataType("skipping", &record));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'hooked', dataType = 'hooks' }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'skipped', dataType = 'skipping' }"));

    NullRenderer renderer(nullptr);
    renderer.Initialize();
    // Four-vertex strip whose corners come from i / 2 and i % 2: (0,0), (0,1), (1,0), (1,1).
    Geometry geometry(nullptr, Geometry::kTriangleStrip, 4, 0, false);
    for (int i = 0; i < 4; ++i)
    {
        Geometry::Vertex v;
        v.Zero();
        v.x = (float)(i / 2);
        v.y = (float)(i % 2);
        geometry.Append(v);
    }
    // Identity matrices, used as both view and projection.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    struct Case
    {
        const char* effect;
        bool drawAgain;
        uint32_t inserts;
        std::vector<std::string> calls;
    } cases[] = {
        {"filter.custom.hooked", false, 1, {"prepare:8x4:1:program", "before:extra", "after"}},
        {"filter.custom.hooked", true, 2, {"prepare:8x4:1:program", "before:extra", "after"}},
        {"filter.custom.skipped", false, 0, {"prepare:8x4:1:program", "before:extra", "after"}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Shader> shader = New(c.effect);
        ASSERT_NE(nullptr, shader);
        sCalls.clear();
        sDrawAgain = c.drawAgain;
        renderer.BeginFrame(0.f, 0.f, nullptr, 1.f, 1.f);
        renderer.SetViewport(0, 0, 8, 4);
        renderer.SetFrustum(identity, identity);
        RenderData data;
        data.fGeometry = &geometry;
        // Prepare must run before Draw: it takes the program from the requested slot and stores it
        // in data.fProgram, which the prepare hook and Draw then use.
        shader->Prepare(data, 8, 4, ShaderResource::kTexCoordZ);
        EXPECT_EQ(shader->GetResource()->GetProgram(ShaderResource::kTexCoordZ), data.fProgram);
        shader->Draw(renderer, data);
        EXPECT_EQ(c.inserts, renderer.GetInsertCount()) << c.effect;
        renderer.EndFrame();
        renderer.Swap();
        EXPECT_EQ(c.calls, sCalls) << c.effect;
        shader.reset();
    }
    sDrawAgain = false;
    factory.reset(); // programs go before the renderer
}

TEST_F(ShaderTest, PassesWithoutATargetOnlyClearTheirFlag)
{
    ASSERT_TRUE(Define("{ category = 'filter', name = 'p' }"));
    std::unique_ptr<Shader> shader = New("filter.custom.p");
    RenderData data;
    Shader::TextureInfo info = {4, 4, 3, 0, 0};
    // Records a pending pass whose render data uses the kDefault program.
    shader->PrepareTexturePass(info, data);
    EXPECT_TRUE(shader->IsPassPending());
    ASSERT_NE(nullptr, shader->GetPassRenderData());
    EXPECT_EQ(shader->GetResource()->GetProgram(ShaderResource::kDefault), shader->GetPassRenderData()->fProgram);
    NullRenderer renderer(nullptr);
    Geometry quad(nullptr, Geometry::kTriangleStrip, 4, 0, false);
    // With no target texture the pass only clears its pending flag; nothing is inserted and no
    // texture is produced.
    shader->RenderToTexture(renderer, quad);
    EXPECT_FALSE(shader->IsPassPending());
    EXPECT_EQ(nullptr, shader->GetTexture());
    EXPECT_EQ(0u, renderer.GetInsertCount());
}

TEST_F(ShaderTest, GraphLogPrintsTheTree)
{
    ASSERT_TRUE(Define("{ category = 'filter', name = 'a' }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'g', graph = { nodes = {"
                       "  one = { effect = 'filter.custom.a', input1 = 'paint1' },"
                       "  two = { effect = 'filter.custom.a', input1 = 'one' } }, output = 'two' } }"));
    // Two nodes, both using 'a': 'one' reads paint1, 'two' reads 'one', and 'two' is the output.
    std::unique_ptr<Shader> graph = New("filter.custom.g");
    ASSERT_NE(nullptr, graph);
    CaptureStdout capture;
    graph->Log();
    std::string log = capture.Finish();
    // Counts every occurrence, including overlapping ones, by restarting the search one character
    // past each hit.
    auto count = [&](const char* what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        {
            ++n;
        }
        return n;
    };
    // The counts pin down the shape of the dump: two composite entries each printing a map size,
    // one proxy and one input, with paint1 named once and one map size of 3.
    EXPECT_EQ(2u, count("ShaderComposite::Log(")) << log;
    EXPECT_EQ(2u, count("map_size:")) << log;
    EXPECT_EQ(1u, count("ShaderProxy::Log(")) << log;
    EXPECT_EQ(1u, count("ShaderInput::Log(")) << log;
    EXPECT_EQ(1u, count("(InputSource:paint1)")) << log;
    EXPECT_EQ(1u, count("map_size:3")) << log;
}
