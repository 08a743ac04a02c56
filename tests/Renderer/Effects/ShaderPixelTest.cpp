// Effects drawn through the whole pipeline on a headless GL context:
// game-defined effects with uniform and per-vertex parameters set from Lua,
// multi-pass graphs (pass order, two inputs, a graph inside a graph, pass
// targets for textures that cannot be drawn into) and time-dependent
// effects under their time transforms.
#include "tests/Renderer/GL/Replay/GLRenderFixture.h"
#include "tests/Support/CaptureStdout.h"

#include "Lua/Lua.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/RenderData.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderComposite.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/Effects/ShaderProxy.h"
#include "Renderer/TimeTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace Kel;
using KelTest::RGBA8;

namespace {

const char kTintKernel[] =
    "uniform P_COLOR vec4 u_UserData0;\n"
    "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
    "{ return u_UserData0 * texture2D( u_FillSampler0, texCoord ).a; }\n";

// Red of the texture times the first per-vertex parameter.
const char kScaleKernel[] =
    "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
    "{ P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );\n"
    "  return vec4( c.r * v_UserData.x, c.g, c.b, 1.0 ); }\n";

class ShaderPixelTest : public KelTest::GLRenderTest
{
protected:
    void SetUp() override
    {
        GLRenderTest::SetUp();
        if (IsSkipped())
        {
            return;
        }
        L = Lua::New(true);
        LuaUserdataProxy::Initialize(L);
        factory.reset(new ShaderFactory(nullptr, ProgramHeader(), "glBackend"));
    }

    void TearDown() override
    {
        // Prototypes own programs with GPU halves: before the renderer.
        factory.reset();
        if (L)
        {
            Lua::Delete(L);
        }
        GLRenderTest::TearDown();
    }

    void Define(const std::string& source)
    {
        ASSERT_EQ(0, luaL_dostring(L, ("return " + source).c_str())) << lua_tostring(L, -1);
        ASSERT_TRUE(factory->DefineEffect(L, -1)) << source;
        lua_pop(L, 1);
    }

    std::unique_ptr<Shader> New(const char* name)
    {
        std::unique_ptr<Shader> shader(factory->NewShader(ShaderName(name)));
        EXPECT_NE(nullptr, shader) << name;
        return shader;
    }

    // Runs a statement with the effect's Lua object as the global `effect`.
    void Run(Shader& shader, const char* statement)
    {
        shader.PushProxy(L);
        lua_setglobal(L, "effect");
        ASSERT_EQ(0, luaL_dostring(L, statement)) << lua_tostring(L, -1);
    }

    // What a display object does with its paint's effect in a frame: the
    // effect's per-vertex floats into the geometry, its uniforms into the
    // render data, then Prepare and Draw.
    void DrawWith(Shader& shader, Geometry* geometry, Texture* texture, Texture* second = nullptr)
    {
        RenderData data = Data(geometry, texture);
        data.fFillTexture1 = second;
        if (ShaderData* parameters = shader.GetData())
        {
            float p[4];
            parameters->CopyVertexData(p[0], p[1], p[2], p[3]);
            for (uint32_t i = 0; i < geometry->GetVerticesUsed(); ++i)
            {
                Geometry::Vertex& v = geometry->GetVertexData()[i];
                v.ux = p[0], v.uy = p[1], v.uz = p[2], v.uw = p[3];
            }
            shader.SetUserUniforms(data);
        }
        shader.Prepare(data, kWidth, kHeight, ShaderResource::kDefault);
        shader.Draw(*renderer, data);
    }

    void FrameAt(float time)
    {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float ortho[16] = {2.f / kWidth, 0, 0, 0, 0, -2.f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        renderer->BeginFrame(time, 1.f / 60.f, nullptr, 1.f, 1.f);
        renderer->SetViewport(0, 0, kWidth, kHeight);
        renderer->SetFrustum(identity, ortho);
        renderer->Clear(0.f, 0.f, 0.f, 0.f);
    }

    Texture* Solid(uint8_t r, uint8_t g, uint8_t b, Texture::Format format = Texture::kRGBA)
    {
        uint8_t bytes[4] = {r, g, b, 255};
        if (format == Texture::kLuminance || format == Texture::kAlpha)
        {
            bytes[0] = r;
        }
        return NewTexture(1, 1, format, bytes);
    }

    lua_State* L = nullptr;
    std::unique_ptr<ShaderFactory> factory;
};

} // namespace

TEST_F(ShaderPixelTest, GameEffectWithUniformParametersDrawsAndFollowsLua)
{
    Define(std::string("{ category = 'filter', name = 'tint', uniformData = {"
                       "  { name = 'color', type = 'vec4', index = 0, default = { 1, 0, 0, 1 } } },"
                       "  fragment = [[") +
           kTintKernel + "]] }");
    std::unique_ptr<Shader> shader = New("filter.custom.tint");
    ASSERT_NE(nullptr, shader);

    FrameAt(1.f);
    DrawWith(*shader, Rect(0, 0, 32, 64), White());
    EndFrame();
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(10, 10))) << Pixel(10, 10);
    EXPECT_TRUE(Near({0, 0, 0, 0}, Pixel(48, 10))) << Pixel(48, 10);

    Run(*shader, "effect.color = { 0, 0.5, 0, 0.5 }");
    Run(*shader, "c = effect.color; assert(#c == 4 and c[2] == 0.5 and c[4] == 0.5)");
    Run(*shader, "assert(effect.missing == nil)");
    FrameAt(2.f);
    DrawWith(*shader, Rect(0, 0, 32, 64), White());
    EndFrame();
    EXPECT_TRUE(Near({0, 128, 0, 128}, Pixel(10, 10))) << Pixel(10, 10);

    // A second instance keeps its own parameters.
    std::unique_ptr<Shader> other = New("filter.custom.tint");
    FrameAt(3.f);
    DrawWith(*other, Rect(32, 0, 64, 64), White());
    DrawWith(*shader, Rect(0, 0, 32, 64), White());
    EndFrame();
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(48, 10))) << Pixel(48, 10);
    EXPECT_TRUE(Near({0, 128, 0, 128}, Pixel(10, 10))) << Pixel(10, 10);

    // Undefined: the living instances still draw, and a new one is built
    // afresh from the definition, with its defaults.
    lua_pushstring(L, "filter.custom.tint");
    EXPECT_TRUE(factory->UndefineEffect(L, -1));
    lua_pop(L, 1);
    std::unique_ptr<Shader> rebuilt(factory->NewShader(ShaderName("filter.custom.tint")));
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_NE(other->GetResource().Get(), rebuilt->GetResource().Get());
    FrameAt(4.f);
    DrawWith(*other, Rect(32, 0, 64, 64), White());
    DrawWith(*shader, Rect(0, 0, 32, 32), White());
    DrawWith(*rebuilt, Rect(0, 32, 32, 64), White());
    EndFrame();
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(48, 10))) << Pixel(48, 10);
    EXPECT_TRUE(Near({0, 128, 0, 128}, Pixel(10, 10))) << Pixel(10, 10);
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(10, 50))) << Pixel(10, 50);
}

TEST_F(ShaderPixelTest, GameEffectWithVertexParameters)
{
    Define(std::string("{ category = 'filter', name = 'scale', vertexData = {"
                       "  { name = 'factor', index = 0, default = 0.5 } }, fragment = [[") +
           kScaleKernel + "]] }");
    std::unique_ptr<Shader> shader = New("filter.custom.scale");
    Texture* texture = Solid(200, 40, 0);

    FrameAt(1.f);
    DrawWith(*shader, Rect(0, 0, 64, 64), texture);
    EndFrame();
    EXPECT_TRUE(Near({100, 40, 0, 255}, Pixel(5, 5))) << Pixel(5, 5);

    Run(*shader, "assert(effect.factor == 0.5); effect.factor = 0.25");
    EXPECT_FLOAT_EQ(0.25f, shader->GetData()->GetVertexData(0));
    FrameAt(2.f);
    DrawWith(*shader, Rect(0, 0, 64, 64), texture);
    EndFrame();
    EXPECT_TRUE(Near({50, 40, 0, 255}, Pixel(5, 5))) << Pixel(5, 5);
}

// Halving and adding a quarter do not commute, so the output tells which
// pass ran first; the last node combines the passes with the paint itself.
TEST_F(ShaderPixelTest, GraphPassesRunInOrderAndFeedTheOutput)
{
    Define("{ category = 'filter', name = 'halve', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ P_COLOR vec4 c = texture2D( u_FillSampler0, uv ); return vec4( c.r * 0.5, c.g, c.b, c.a ); }]] }");
    Define("{ category = 'filter', name = 'lift', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ P_COLOR vec4 c = texture2D( u_FillSampler0, uv ); return vec4( c.r + 0.25, c.g, c.b, c.a ); }]] }");
    // Red of the first input, red of the second as green.
    Define("{ category = 'composite', name = 'pair', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ return vec4( texture2D( u_FillSampler0, uv ).r, texture2D( u_FillSampler1, uv ).r, 0.0, 1.0 ); }]] }");
    Define("{ category = 'filter', name = 'chain', graph = { nodes = {"
           "  a = { effect = 'filter.custom.halve', input1 = 'paint1' },"
           "  b = { effect = 'filter.custom.lift', input1 = 'a' },"
           "  out = { effect = 'composite.custom.pair', input1 = 'b', input2 = 'paint1' } },"
           "  output = 'out' } }");
    std::unique_ptr<Shader> chain = New("filter.custom.chain");
    ASSERT_NE(nullptr, chain);
    Texture* texture = Solid(204, 0, 0);

    FrameAt(1.f);
    DrawWith(*chain, Rect(0, 0, 64, 64), texture);
    EndFrame();
    // halve then lift: 0.8 * 0.5 + 0.25 = 0.65; the other order gives 0.65
    // only by accident of clamping, never with 0.8: (0.8 + 0.25) * 0.5.
    EXPECT_TRUE(Near({166, 204, 0, 255}, Pixel(20, 20), 2)) << Pixel(20, 20);

    // The passes are redone every frame from the paint.
    Texture* other = Solid(102, 0, 0);
    FrameAt(2.f);
    DrawWith(*chain, Rect(0, 0, 64, 64), other);
    EndFrame();
    EXPECT_TRUE(Near({115, 102, 0, 255}, Pixel(20, 20), 2)) << Pixel(20, 20);
}

// A graph used as a node reads the pass before it instead of the paint.
TEST_F(ShaderPixelTest, GraphInsideAGraphReadsThePassBeforeIt)
{
    Define("{ category = 'filter', name = 'halve', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ P_COLOR vec4 c = texture2D( u_FillSampler0, uv ); return vec4( c.r * 0.5, c.g, c.b, c.a ); }]] }");
    Define("{ category = 'filter', name = 'lift', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ P_COLOR vec4 c = texture2D( u_FillSampler0, uv ); return vec4( c.r + 0.25, c.g, c.b, c.a ); }]] }");
    Define("{ category = 'filter', name = 'halving', graph = { nodes = {"
           "  h = { effect = 'filter.custom.halve', input1 = 'paint1' },"
           "  copy = { effect = 'filter.custom.halve', input1 = 'h' } }, output = 'copy' } }");
    Define("{ category = 'filter', name = 'outer', graph = { nodes = {"
           "  up = { effect = 'filter.custom.lift', input1 = 'paint1' },"
           "  down = { effect = 'filter.custom.halving', input1 = 'up' } }, output = 'down' } }");
    std::unique_ptr<Shader> outer = New("filter.custom.outer");
    ASSERT_NE(nullptr, outer);

    FrameAt(1.f);
    DrawWith(*outer, Rect(0, 0, 64, 64), Solid(153, 0, 0));
    EndFrame();
    // (0.6 + 0.25) / 4 = 0.2125
    EXPECT_TRUE(Near({54, 0, 0, 255}, Pixel(20, 20), 2)) << Pixel(20, 20);

    // Each node's parameters through the graph's Lua object; paint inputs
    // and unknown nodes read as nil, and the graph object is read-only.
    Run(*outer, "assert(effect.up ~= nil and effect.down ~= nil and effect.paint1 == nil and effect.nope == nil)");
    Run(*outer, "assert(not pcall(function() effect.up = 1 end) or effect.up ~= 1)");
}

// A one-channel paint texture (which may not be drawable into at all)
// still feeds a graph whose passes produce colour: the pass targets are
// always full-colour renderable textures. The passes keep the texture's
// orientation.
TEST_F(ShaderPixelTest, PassTargetsAreRenderableAndKeepOrientation)
{
    Define("{ category = 'filter', name = 'same', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ return texture2D( u_FillSampler0, uv ); }]] }");
    Define("{ category = 'filter', name = 'colour', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ return vec4( texture2D( u_FillSampler0, uv ).r, 0.5, 0.25, 1.0 ); }]] }");
    Define("{ category = 'filter', name = 'twice', graph = { nodes = {"
           "  a = { effect = 'filter.custom.same', input1 = 'paint1' },"
           "  b = { effect = 'filter.custom.same', input1 = 'a' } }, output = 'b' } }");
    Define("{ category = 'filter', name = 'painted', graph = { nodes = {"
           "  a = { effect = 'filter.custom.colour', input1 = 'paint1' },"
           "  b = { effect = 'filter.custom.same', input1 = 'a' } }, output = 'b' } }");
    std::unique_ptr<Shader> graph = New("filter.custom.twice");
    std::unique_ptr<Shader> painted = New("filter.custom.painted");
    ASSERT_TRUE(graph && painted);

    const uint8_t grey[1] = {204};
    FrameAt(1.f);
    DrawWith(*painted, Rect(0, 0, 64, 64), NewTexture(1, 1, Texture::kLuminance, grey));
    EndFrame();
    EXPECT_TRUE(Near({204, 128, 64, 255}, Pixel(20, 20))) << Pixel(20, 20);

    // Top row red, bottom row blue.
    const uint8_t rows[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::unique_ptr<Shader> again = New("filter.custom.twice");
    FrameAt(2.f);
    DrawWith(*again, Rect(0, 0, 64, 64), NewTexture(2, 2, Texture::kRGBA, rows));
    EndFrame();
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(20, 10))) << Pixel(20, 10);
    EXPECT_TRUE(Near({0, 0, 255, 255}, Pixel(20, 50))) << Pixel(20, 50);
}

// The kernel sees the time through the effect's own transform, once per
// frame; effects without one see the default transform given to the frame.
TEST_F(ShaderPixelTest, TimeDependentEffectsAdvanceWithTheirTransforms)
{
    const char* kernel = "[[P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return vec4( u_TotalTime, 0.0, 0.0, 1.0 ); }]]";
    Define(std::string("{ category = 'generator', name = 'clock', isTimeDependent = true,"
                       "  timeTransform = { func = 'modulo', range = 1 }, fragment = ") +
           kernel + " }");
    Define(std::string("{ category = 'generator', name = 'pingpong', isTimeDependent = true,"
                       "  timeTransform = { func = 'pingpong', range = 1 }, fragment = ") +
           kernel + " }");
    Define(std::string("{ category = 'generator', name = 'plain', isTimeDependent = true, fragment = ") + kernel +
           " }");
    std::unique_ptr<Shader> clock = New("generator.custom.clock");
    std::unique_ptr<Shader> pingpong = New("generator.custom.pingpong");
    std::unique_ptr<Shader> plain = New("generator.custom.plain");

    TimeTransform sine;
    sine.func = &TimeTransform::Sine;
    sine.rangeOrAmplitude = 0.5f;
    sine.frequency = 3.14159265f;

    struct Step
    {
        float time;
        int clock, pingpong;
    } steps[] = {
        {2.25f, 64, 64},
        {3.25f, 64, 191},
        {3.75f, 191, 64},
    };
    for (const Step& step : steps)
    {
        renderer->BeginFrame(step.time, 1.f / 60.f, &sine, 1.f, 1.f);
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float ortho[16] = {2.f / kWidth, 0, 0, 0, 0, -2.f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        renderer->SetViewport(0, 0, kWidth, kHeight);
        renderer->SetFrustum(identity, ortho);
        renderer->Clear(0.f, 0.f, 0.f, 0.f);
        DrawWith(*clock, Rect(0, 0, 20, 64), White());
        DrawWith(*pingpong, Rect(20, 0, 40, 64), White());
        DrawWith(*plain, Rect(40, 0, 64, 64), White());
        EXPECT_EQ(3u, renderer->GetTimeDependencyCount());
        EndFrame();

        float sineValue = 0.5f * std::sin(3.14159265f * step.time);
        int plainExpected = (int)std::lround(std::max(0.f, sineValue) * 255.f);
        EXPECT_NEAR(step.clock, Pixel(10, 10).r, 2) << step.time;
        EXPECT_NEAR(step.pingpong, Pixel(30, 10).r, 2) << step.time;
        EXPECT_NEAR(plainExpected, Pixel(50, 10).r, 2) << step.time;
    }

    // Inside a graph the time-dependent node's pass sees its own transform
    // and keeps the frames coming.
    Define("{ category = 'filter', name = 'same', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ return texture2D( u_FillSampler0, uv ); }]] }");
    Define("{ category = 'filter', name = 'timed', graph = { nodes = {"
           "  t = { effect = 'generator.custom.clock', input1 = 'paint1' },"
           "  out = { effect = 'filter.custom.same', input1 = 't' } }, output = 'out' } }");
    std::unique_ptr<Shader> timed = New("filter.custom.timed");
    ASSERT_NE(nullptr, timed);
    FrameAt(5.75f);
    DrawWith(*timed, Rect(0, 0, 64, 64), White());
    EXPECT_EQ(1u, renderer->GetTimeDependencyCount());
    EndFrame();
    EXPECT_NEAR(191, Pixel(10, 10).r, 2);
}

// Every embedded effect builds, compiles and draws; a colour paint's shader
// draws the vertex tint.
TEST_F(ShaderPixelTest, EveryBuiltInEffectBuildsAndDraws)
{
    size_t total = 0;
    for (int c = kCategoryFilter; c < kNumCategories; ++c)
    {
        total += ShaderFactory::BuiltInNames((ShaderCategory)c).size();
    }
    if (total == 0)
    {
        GTEST_SKIP() << "no built-in effects are embedded";
    }
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Texture* texture = NewTexture(2, 2, Texture::kRGBA, pixels);
    for (int c = kCategoryFilter; c < kNumCategories; ++c)
    {
        ShaderCategory category = (ShaderCategory)c;
        for (const std::string& name : ShaderFactory::BuiltInNames(category))
        {
            std::string full = std::string(StringForShaderCategory(category)) + "." + name;
            CaptureStdout capture;
            std::unique_ptr<Shader> shader(factory->NewShader(ShaderName(full.c_str())));
            ASSERT_NE(nullptr, shader) << full;
            FrameAt(1.f);
            DrawWith(*shader, Rect(0, 0, 64, 64), texture, texture);
            EndFrame();
            std::string log = capture.Finish();
            EXPECT_EQ(std::string::npos, log.find("ERROR")) << full << ": " << log;
            EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << full;
        }
    }

    if (Shader* color = factory->GetDefaultColorShader())
    {
        FrameAt(2.f);
        DrawWith(*color, Rect(0, 0, 64, 64, {0, 255, 0, 255}), texture);
        EndFrame();
        EXPECT_TRUE(Near({0, 255, 0, 255}, Pixel(3, 3))) << Pixel(3, 3);
    }
}

TEST_F(ShaderPixelTest, BuiltInGraphsNameTheirNodes)
{
    if (!ShaderFactory::IsBuiltIn(kCategoryFilter, "blurGaussian"))
    {
        GTEST_SKIP() << "filter.blurGaussian is not embedded";
    }
    std::unique_ptr<Shader> blur = New("filter.blurGaussian");
    ShaderComposite* graph = dynamic_cast<ShaderComposite*>(blur.get());
    ASSERT_NE(nullptr, graph);
    std::vector<std::string> names;
    for (const auto& node : graph->GetNodes())
    {
        names.push_back(node.first);
    }
    EXPECT_EQ((std::vector<std::string>{"horizontal", "paint1", "vertical"}), names);
    EXPECT_STREQ("blurVertical", graph->GetResource()->GetName());
    Run(*blur, "assert(effect.horizontal.blurSize ~= nil); effect.horizontal.blurSize = 8; "
               "assert(effect.horizontal.blurSize == 8)");

    // A uniform image stays uniform under a blur.
    FrameAt(1.f);
    DrawWith(*blur, Rect(0, 0, 64, 64), Solid(0, 128, 255));
    EndFrame();
    EXPECT_TRUE(Near({0, 128, 255, 255}, Pixel(32, 32), 3)) << Pixel(32, 32);
}

// bloom: levels -> blur (itself the blurGaussian graph) -> add with the
// paint. Connecting levels to blur retargets blur's own paint input, so its
// horizontal pass reads the levels pass.
TEST_F(ShaderPixelTest, BloomFeedsTheLevelsPassIntoTheNestedBlur)
{
    if (!ShaderFactory::IsBuiltIn(kCategoryFilter, "bloom"))
    {
        GTEST_SKIP() << "filter.bloom is not embedded";
    }
    std::unique_ptr<Shader> bloom = New("filter.bloom");
    ShaderComposite* add = dynamic_cast<ShaderComposite*>(bloom.get());
    ASSERT_NE(nullptr, add);
    std::vector<std::string> names;
    for (const auto& node : add->GetNodes())
    {
        names.push_back(node.first);
    }
    EXPECT_EQ((std::vector<std::string>{"add", "blur", "levels", "paint1"}), names);
    ShaderComposite* blur = dynamic_cast<ShaderComposite*>(add->FindNode("blur"));
    Shader* levels = add->FindNode("levels");
    ASSERT_TRUE(blur && levels);
    EXPECT_TRUE(blur->IsGraph());
    ShaderProxy* blurInput = dynamic_cast<ShaderProxy*>(blur->FindNode("paint1"));
    ASSERT_NE(nullptr, blurInput);
    EXPECT_EQ(levels, blurInput->GetTarget().Get());
    Shader* horizontal = blur->FindNode("horizontal");
    ASSERT_NE(nullptr, horizontal);

    FrameAt(1.f);
    DrawWith(*bloom, Rect(0, 0, 64, 64), Solid(255, 255, 255));
    EndFrame();
    // Every inner node has its pass target; the output draws the object.
    EXPECT_NE(nullptr, levels->GetTexture());
    EXPECT_NE(nullptr, horizontal->GetTexture());
    EXPECT_NE(nullptr, blur->GetTexture());
    EXPECT_EQ(nullptr, add->GetTexture());
    EXPECT_FALSE(levels->IsPassPending() || horizontal->IsPassPending() || blur->IsPassPending());
    EXPECT_EQ(levels->GetTexture(), horizontal->GetPassRenderData()->fFillTexture0);
    EXPECT_EQ(horizontal->GetTexture(), blur->GetPassRenderData()->fFillTexture0);
    // White in, levels keeps white, blur keeps it, add saturates.
    EXPECT_TRUE(Near({255, 255, 255, 255}, Pixel(32, 32), 2)) << Pixel(32, 32);
}

// A display object prepares its program only when it changes, but draws
// every frame: the passes run at every draw, and preparing again with the
// same render data (which then holds the pass textures) still reads the
// paint.
TEST_F(ShaderPixelTest, PassesRunEveryFramePreparedOnce)
{
    Define("{ category = 'filter', name = 'same', fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ return texture2D( u_FillSampler0, uv ); }]] }");
    Define("{ category = 'filter', name = 'clock', isTimeDependent = true,"
           "  timeTransform = { func = 'modulo', range = 1 }, fragment = [[P_COLOR vec4 FragmentKernel( P_UV vec2 uv )"
           "{ return vec4( u_TotalTime, texture2D( u_FillSampler0, uv ).g, 0.0, 1.0 ); }]] }");
    Define("{ category = 'filter', name = 'timed', graph = { nodes = {"
           "  t = { effect = 'filter.custom.clock', input1 = 'paint1' },"
           "  out = { effect = 'filter.custom.same', input1 = 't' } }, output = 'out' } }");
    std::unique_ptr<Shader> timed = New("filter.custom.timed");
    ASSERT_NE(nullptr, timed);

    RenderData data = Data(Rect(0, 0, 64, 64), Solid(0, 102, 0));
    timed->Prepare(data, kWidth, kHeight, ShaderResource::kDefault);
    const float times[] = {2.25f, 2.75f};
    const int reds[] = {64, 191};
    for (int i = 0; i < 2; ++i)
    {
        FrameAt(times[i]);
        timed->Draw(*renderer, data);
        EndFrame();
        EXPECT_NEAR(reds[i], Pixel(10, 10).r, 2) << times[i];
        EXPECT_NEAR(102, Pixel(10, 10).g, 2) << times[i];
    }

    timed->Prepare(data, kWidth, kHeight, ShaderResource::kDefault);
    FrameAt(3.5f);
    timed->Draw(*renderer, data);
    EndFrame();
    EXPECT_NEAR(128, Pixel(10, 10).r, 2);
    EXPECT_NEAR(102, Pixel(10, 10).g, 2) << "the pass still reads the paint";
}
