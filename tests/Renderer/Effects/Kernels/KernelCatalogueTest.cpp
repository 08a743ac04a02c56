// The catalogue of built-in effects: every effect chunk returns a definition
// with the category, name, parameters (name, slot, type, default) and time
// dependence the engine documents for it; graph effects name existing
// effects; and every kernel compiles and links on this GPU in every program
// version (0 to 3 masks, wireframe), plain and in the variant for a third
// texture coordinate, when drawn through the renderer, as composites with
// their second texture. The suite runs a second time with
// high-precision fragments forced off (see tests/CMakeLists.txt), where the
// kernels that need high precision fall back as documented.
#include "KernelFixture.h"

#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLProgram.h"
#include "tests/Support/CaptureStdout.h"

#include <set>
#include <sstream>

using namespace Kel;
using KelTest::KernelDefinition;
using KelTest::KernelParameter;
using KelTest::KernelTest;
using KelTest::RGBA8;

namespace
{

// category.name, then the parameters: "v<slot> <name> <default>" for
// per-vertex ones, "u<slot> <type> <name> <default...>" for uniforms, in
// slot order; "time" for time-dependent effects; graphs as their output
// and nodes.
const char* const kCatalogue[] = {
    "filter.bloom graph add: add=composite.add(blur,paint1) blur=filter.blurGaussian(levels) "
    "levels=filter.levels(paint1)",
    "filter.blur",
    "filter.blurGaussian graph vertical: horizontal=filter.blurHorizontal(paint1) "
    "vertical=filter.blurVertical(horizontal)",
    "filter.blurHorizontal v0 blurSize 4; v1 sigma 128",
    "filter.blurVertical v0 blurSize 4; v1 sigma 128",
    "filter.blurGaussianLinear graph vertical: horizontal=filter.blurLinearHorizontal(paint1) "
    "vertical=filter.blurLinearVertical(horizontal)",
    "filter.blurLinearHorizontal v0 offset1 1.38462; v1 offset2 3.23077",
    "filter.blurLinearVertical v0 offset1 1.38462; v1 offset2 3.23077",
    "filter.brightness v0 intensity 0",
    "filter.bulge v0 intensity 1",
    "filter.chromaKey u0 scalar sensitivity 0.4; u1 scalar smoothing 0.1; u2 vec4 color 1 1 1 1",
    "filter.color",
    "filter.colorChannelOffset v0 xTexels 8; v1 yTexels 8",
    "filter.colorMatrix u0 mat4 coefficients 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1; u1 vec4 bias 0 0 0 0",
    "filter.colorPolynomial u0 mat4 coefficients 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
    "filter.contrast v0 contrast 1",
    "filter.crosshatch v0 grain 0",
    "filter.crystallize v0 numTiles 16",
    "filter.desaturate v0 intensity 0.5",
    "filter.dissolve v0 threshold 1",
    "filter.duotone u0 vec4 darkColor 0 0 0.5 1; u1 vec4 lightColor 1 0 0 1",
    "filter.emboss v0 intensity 1",
    "filter.exposure v0 exposure 0",
    "filter.frostedGlass time v0 scale 64",
    "filter.grayscale",
    "filter.hue v0 angle 0",
    "filter.invert",
    "filter.iris u0 vec2 center 0.5 0.5; u1 scalar aperture 0; u2 scalar aspectRatio 1; u3 scalar smoothness 0",
    "filter.levels v0 white 0.843137; v1 black 0.564706; v2 gamma 1.06",
    "filter.linearWipe u0 vec2 direction 1 0; u1 scalar smoothness 0; u2 scalar progress 0",
    "filter.median",
    "filter.monotone v0 r 0; v1 g 0; v2 b 0; v3 a 1",
    "filter.opTile v0 numPixels 8; v1 angle 0; v2 scale 2.8",
    "filter.pixelate v0 numPixels 4",
    "filter.polkaDots v0 numPixels 4; v1 dotRadius 1; v2 aspectRatio 1",
    "filter.posterize v0 colorsPerChannel 4",
    "filter.radialWipe u0 vec2 center 0.5 0.5; u1 scalar progress 0; u2 scalar axisOrientation 0; u3 scalar smoothness "
    "0",
    "filter.saturate v0 intensity 1",
    "filter.scatter v0 intensity 0.5",
    "filter.sepia v0 intensity 1",
    "filter.sharpenLuminance v0 sharpness 0",
    "filter.sobel",
    "filter.step u0 scalar lowerThreshold 0.25; u1 vec4 lowerColor 0.1 0.5 1 1; u2 scalar higherThreshold 0.5; u3 vec4 "
    "higherColor 0 0 1 1",
    "filter.straighten v0 width 1; v1 height 1; v2 angle 0",
    "filter.swirl v0 intensity 0",
    "filter.vignette v0 radius 0.15",
    "filter.vignetteMask v0 innerRadius 0.25; v1 outerRadius 0.8",
    "filter.water graph step: blur=filter.blurGaussian(paint1) step=filter.step(blur)",
    "filter.wobble time v0 amplitude 10",
    "filter.woodCut v0 intensity 0.5",
    "filter.zoomBlur v0 u 0.5; v1 v 0.5; v2 intensity 0.5",

    "composite.add v0 alpha 1",
    "composite.average v0 alpha 1",
    "composite.colorBurn v0 alpha 1",
    "composite.colorDodge v0 alpha 1",
    "composite.color v0 alpha 1",
    "composite.darken v0 alpha 1",
    "composite.difference v0 alpha 1",
    "composite.exclusion v0 alpha 1",
    "composite.glow v0 alpha 1",
    "composite.hardLight v0 alpha 1",
    "composite.hardMix v0 alpha 1",
    "composite.hue v0 alpha 1",
    "composite.lighten v0 alpha 1",
    "composite.linearLight v0 alpha 1",
    "composite.luminosity v0 alpha 1",
    "composite.multiply v0 alpha 1",
    "composite.negation v0 alpha 1",
    "composite.normalMapWith1DirLight u0 vec4 dirLightColor 1 1 1 1; u1 vec3 dirLightDirection 1 0 0; u2 scalar "
    "ambientLightIntensity 0",
    "composite.normalMapWith1PointLight u0 vec4 pointLightColor 1 1 1 1; u1 vec3 pointLightPos 1 0 0; u2 scalar "
    "ambientLightIntensity 0; u3 vec3 attenuationFactors 0.4 3 20",
    "composite.overlay v0 alpha 1",
    "composite.phoenix v0 alpha 1",
    "composite.pinLight v0 alpha 1",
    "composite.reflect v0 alpha 1",
    "composite.saturation v0 alpha 1",
    "composite.screen v0 alpha 1",
    "composite.softLight v0 alpha 1",
    "composite.subtract v0 alpha 1",
    "composite.vividLight v0 alpha 1",
    "composite.yuv420f",

    "generator.checkerboard u0 vec4 color1 1 0 0 1; u1 vec4 color2 0 0 1 1; u2 scalar xStep 3; u3 scalar yStep 3",
    "generator.lenticularHalo v0 posX 0.5; v1 posY 0.5; v2 aspectRatio 1; v3 seed 0",
    "generator.linearGradient u0 vec4 color1 1 0 0 1; u1 vec2 position1 0 0; u2 vec4 color2 0 0 1 1; u3 vec2 position2 "
    "1 1",
    "generator.marchingAnts time",
    "generator.perlinNoise u0 vec4 color1 1 0 0 1; u1 vec4 color2 0 0 1 1; u2 scalar scale 8",
    "generator.radialGradient u0 scalar aspectRatio 1; u1 vec4 center_and_radiuses 0.5 0.5 0.125 0.25; u2 vec4 color1 "
    "1 0 0 1; u3 vec4 color2 0 0 1 1",
    "generator.random time",
    "generator.stripes u0 vec4 periods 1 1 1 1; u1 scalar angle 0; u2 scalar translation 0",
    "generator.sunbeams v0 posX 0.5; v1 posY 0.5; v2 aspectRatio 1; v3 seed 0",
};

// The same description built from a loaded definition.
std::string Describe(const KernelDefinition& def)
{
    // Builds the same text format as the kCatalogue entries, so that each loaded definition can be
    // checked by looking its description up in a set of strings.
    std::ostringstream out;
    out << def.FullName();
    // A graph is described only by its output and nodes and returns early, so a graph's time flag
    // and parameters never appear in its text.
    if (def.IsGraph())
    {
        out << " graph " << def.output << ":";
        // Nodes print in the order the definition's container yields them, so a catalogue entry
        // matches only if it lists them in that same order, e.g. add, blur, levels for
        // filter.bloom.
        for (const auto& n : def.nodes)
        {
            out << " " << n.first << "=" << n.second.effect << "(" << n.second.input1;
            // A node with one input prints as filter.levels(paint1) and one with two as
            // composite.add(blur,paint1).
            if (!n.second.input2.empty())
            {
                out << "," << n.second.input2;
            }
            out << ")";
        }
        return out.str();
    }
    // The time flag comes before any parameter, as in "filter.frostedGlass time v0 scale 64".
    if (def.timeDependent)
    {
        out << " time";
    }
    // Each parameter is taken by value, so prefixing its name changes only the copy. All vertex
    // parameters come before all uniforms, each group in the definition's own order, which the
    // catalogue expects to be slot order.
    std::vector<KernelParameter> params;
    for (KernelParameter p : def.vertexData)
    {
        // A vertex parameter in slot 0 named blurSize becomes "v0 blurSize".
        p.name = "v" + std::to_string(p.index) + " " + p.name;
        params.push_back(p);
    }
    for (KernelParameter p : def.uniformData)
    {
        // Uniforms also carry their type, e.g. "u2 vec4 color" for chromaKey's third uniform.
        p.name = "u" + std::to_string(p.index) + " " + p.type + " " + p.name;
        params.push_back(p);
    }
    // The first parameter follows the name after a space, later ones after "; ". Each default is
    // printed with the stream's default float formatting, so catalogue values are written as that
    // formatting prints them, e.g. 0.843137 for levels' white.
    for (size_t i = 0; i < params.size(); i++)
    {
        out << (i ? "; " : " ") << params[i].name;
        for (float v : params[i].defaults)
        {
            out << " " << v;
        }
    }
    return out.str();
}

// The six kernels that the fallback test expects to draw their fallback when high-precision
// fragments are missing.
bool NeedsHighp(const std::string& fullName)
{
    static const std::set<std::string> names = {"filter.dissolve",  "filter.hue",         "filter.scatter",
                                                "generator.random", "generator.sunbeams", "generator.lenticularHalo"};
    return names.count(fullName) > 0;
}

} // namespace

// Each chunk is loaded and described; every description must be a catalogue entry, and afterwards
// every catalogue entry must have been produced by some chunk, so both extra and missing effects
// fail.
TEST(KernelCatalogue, EveryEffectHasItsDocumentedNameParametersAndDefaults)
{
    std::vector<std::string> chunks = KelTest::KernelChunkNames();
    std::set<std::string> expected(std::begin(kCatalogue), std::end(kCatalogue));
    // 89 chunks in all, matching the 51 filters, 29 composites and 9 generators counted below.
    EXPECT_EQ(89u, chunks.size());

    int filters = 0, composites = 0, generators = 0;
    std::set<std::string> described;
    for (const std::string& chunk : chunks)
    {
        KernelDefinition def = KelTest::LoadKernelDefinition(chunk);
        // Stops at the first chunk that fails to load, since the checks after it need a valid
        // definition.
        ASSERT_EQ("", def.error) << chunk;
        EXPECT_EQ(KelTest::KernelChunkName(def.category, def.name), chunk)
            << "category or name differs from the chunk's";
        // Each comparison adds 1 or 0, so a chunk in none of the three categories leaves every
        // count short.
        filters += def.category == "filter";
        composites += def.category == "composite";
        generators += def.category == "generator";

        std::string text = Describe(def);
        described.insert(text);
        EXPECT_TRUE(expected.count(text)) << chunk << " is described as\n  " << text;

        // A non-graph effect must bring at least a fragment or a vertex kernel.
        EXPECT_TRUE(def.IsGraph() || def.hasFragment || def.hasVertex) << chunk << " has no kernel text";
        for (const auto& n : def.nodes)
        {
            // A node's effect is "category.name"; it is split at the first dot and turned into the
            // chunk name that must be embedded.
            size_t dot = n.second.effect.find('.');
            ASSERT_NE(std::string::npos, dot) << chunk;
            std::string nodeChunk =
                KelTest::KernelChunkName(n.second.effect.substr(0, dot), n.second.effect.substr(dot + 1));
            EXPECT_NE(nullptr, Kel_FindEmbeddedChunk(nodeChunk.c_str())) << chunk << " names " << n.second.effect;
        }
    }
    EXPECT_EQ(51, filters);
    EXPECT_EQ(29, composites);
    EXPECT_EQ(9, generators);
    // The reverse check catches a catalogue entry that no loaded chunk describes, such as one
    // whose defaults differ from the chunk's.
    for (const char* entry : kCatalogue)
    {
        EXPECT_TRUE(described.count(entry)) << "no effect is described as\n  " << entry;
    }
}

class KernelCompileTest : public KernelTest
{
};

TEST_F(KernelCompileTest, EveryKernelCompilesAndLinksInEveryVersion)
{
    // A 2 x 2 RGBA image of red, green, blue and a half-transparent grey texel, used as both
    // inputs so composites have their second texture.
    const uint8_t pixels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 128};
    Texture* image = NewTexture(2, 2, Texture::kRGBA, pixels);
    // A mat3 that scales pixel coordinates to 0..1 over the whole target; it is passed with each
    // mask.
    const float full[9] = {1.f / kWidth, 0, 0, 0, 1.f / kHeight, 0, 0, 0, 1};
    const uint8_t opaque[1] = {255};

    // Captures everything printed while drawing, so a compile or link error logged with "ERROR"
    // fails the test.
    CaptureStdout log;
    std::vector<KernelDefinition> kernels;
    for (const std::string& chunk : KelTest::KernelChunkNames())
    {
        KernelDefinition def = KelTest::LoadKernelDefinition(chunk);
        if (!def.IsGraph())
        {
            kernels.push_back(def);
        }
    }
    // 85 non-graph kernels: the 89 chunks minus the four graphs bloom, blurGaussian,
    // blurGaussianLinear and water.
    ASSERT_EQ(85u, kernels.size());

    // Passes 0 to 3 push that many masks so that each draw uses the program version for that mask
    // count; pass 4 draws in wireframe with no masks.
    for (int masks = 0; masks <= 4; masks++)
    {
        bool wireframe = 4 == masks;
        renderer->SetWireframeEnabled(wireframe);
        BeginFrame();
        // Masks are pushed before the draws and popped in the same number before EndFrame, leaving
        // the mask stack as it was.
        for (int k = 0; k < masks && !wireframe; k++)
        {
            renderer->PushMask(NewTexture(1, 1, Texture::kLuminance, opaque), NewUniform(Uniform::kMat3, full));
        }
        float x = 0, y = 0;
        for (const KernelDefinition& def : kernels)
        {
            // Each kernel is drawn plain and in its third-texture-coordinate variant, since the
            // two are separate programs.
            for (bool texCoordZ : {false, true})
            {
                DrawEffect(def, image, image, KelTest::KernelValues(), x, y, 3, 3, {255, 255, 255, 255}, texCoordZ);
                x += 3;
                // 3 x 3 tiles go left to right and wrap to the next row once another tile would
                // cross kWidth.
                if (x + 3 > kWidth)
                {
                    x = 0;
                    y += 3;
                }
            }
        }
        for (int k = 0; k < masks && !wireframe; k++)
        {
            renderer->PopMask();
        }
        EndFrame();
    }
    // Leaves the renderer out of wireframe after the last pass.
    renderer->SetWireframeEnabled(false);
    std::string text = log.Finish();
    EXPECT_EQ(std::string::npos, text.find("ERROR")) << text;

    for (const KernelDefinition& def : kernels)
    {
        for (bool texCoordZ : {false, true})
        {
            // Drawing is what created the programs; here every version from kMaskCount0 up to
            // kNumVersions of both variants must exist and be linked.
            const GLProgram* half = static_cast<const GLProgram*>(ProgramFor(def, texCoordZ)->GetGPUResource());
            ASSERT_NE(nullptr, half) << def.chunk;
            for (int v = Program::kMaskCount0; v < Program::kNumVersions; v++)
            {
                EXPECT_TRUE(half->IsCreated((Program::Version)v))
                    << def.chunk << " version " << v << (texCoordZ ? " with TEX_COORD_Z" : "");
                EXPECT_TRUE(half->GetVersionData((Program::Version)v).linked)
                    << def.chunk << " version " << v << (texCoordZ ? " with TEX_COORD_Z" : "");
            }
        }
    }
}

// Without high-precision fragments the hash-based filters draw the plain
// picture and the noise generators draw transparent black; with it they
// draw something else.
TEST_F(KernelCompileTest, HighPrecisionKernelsFallBackWithoutIt)
{
    // Which outcome is expected depends on this GPU's capability; the suite's second run has it
    // forced off.
    bool highp = GLCapabilities::Has(GLCapabilities::kFragmentHighp);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i++)
    {
        // Opaque texels whose colour bytes are i * 37 mod 251, e.g. 0, 37, 74 for the first texel,
        // so a fallback that copies its input is told apart from real output.
        pixels[i] = (i % 4 == 3) ? 255 : (uint8_t)(i * 37 % 251);
    }
    Texture* image = NewTexture(16, 16, Texture::kRGBA, pixels.data());

    const struct
    {
        const char* chunk;
        KelTest::KernelValues values;
    } cases[] = {
        {"kernel_filter_dissolve_gl", {{"threshold", {0.5f}}}},
        {"kernel_filter_hue_gl", {{"angle", {90.f}}}},
        {"kernel_filter_scatter_gl", {{"intensity", {1.f}}}},
        {"kernel_generator_random_gl", {}},
        {"kernel_generator_sunbeams_gl", {}},
        {"kernel_generator_lenticularHalo_gl", {}},
    };
    for (const auto& c : cases)
    {
        KernelDefinition def = KelTest::LoadKernelDefinition(c.chunk);
        // Keeps this case list and NeedsHighp in agreement.
        ASSERT_TRUE(NeedsHighp(def.FullName()));
        std::vector<uint8_t> out = Apply(def, image, nullptr, c.values, 16, 16);
        // The fallback is all-zero bytes for generators and the unchanged picture for filters.
        std::vector<uint8_t> fallback = def.category == "generator" ? std::vector<uint8_t>(out.size(), 0) : pixels;
        if (highp)
        {
            // With high precision the output must differ from the fallback; without it, it must
            // equal it byte for byte.
            EXPECT_NE(fallback, out) << c.chunk << " draws its fallback although high precision is there";
        }
        else
        {
            EXPECT_EQ(fallback, out) << c.chunk << " without high precision";
        }
    }
}

// Effects that read the time say so (the renderer keeps redrawing only for
// those), and they change as time passes.
TEST_F(KernelCompileTest, TimeDependentEffectsAreMarkedAndMoveWithTime)
{
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i++)
    {
        // A horizontal ramp: the colour byte is column times 8 plus channel times 60, e.g. column
        // 5 gives red 40, green 100, blue 160; linear filtering lets effects that move sample
        // between texels.
        pixels[i] = (i % 4 == 3) ? 255 : (uint8_t)((i / 4) % 32 * 8 + (i % 4) * 60);
    }
    Texture* image = NewTexture(32, 32, Texture::kRGBA, pixels.data(), Texture::kLinear);

    int moving = 0;
    for (const std::string& chunk : KelTest::KernelChunkNames())
    {
        KernelDefinition def = KelTest::LoadKernelDefinition(chunk);
        std::string text = def.vertex + def.fragment;
        // An effect counts as reading the time when its kernel text names any of the four time
        // uniforms, and its timeDependent flag must say the same.
        bool readsTime =
            text.find("u_TotalTime") != std::string::npos || text.find("u_DeltaTime") != std::string::npos ||
            text.find("ZolvinTotalTime") != std::string::npos || text.find("ZolvinDeltaTime") != std::string::npos;
        EXPECT_EQ(readsTime, def.timeDependent) << chunk;
        // Without high precision generator.random draws transparent black at any time, so it
        // cannot be seen to move.
        if (!def.timeDependent ||
            (def.FullName() == "generator.random" && !GLCapabilities::Has(GLCapabilities::kFragmentHighp)))
        {
            continue;
        }
        std::vector<uint8_t> before = Apply(def, image, nullptr, KelTest::KernelValues(), 32, 32);
        // The same draw 1.3 time units later must produce different pixels.
        frameTime += 1.3f;
        std::vector<uint8_t> after = Apply(def, image, nullptr, KelTest::KernelValues(), 32, 32);
        EXPECT_NE(before, after) << def.FullName() << " stands still";
        moving++;
    }
    // The catalogue marks four effects as time-dependent; with generator.random possibly skipped,
    // at least three must have moved.
    EXPECT_GE(moving, 3);
}
