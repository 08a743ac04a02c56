// The shader factory without a GPU: names, game-defined effects from
// definition to undefinition, what a definition's tables become, the
// listing of effects, effect graphs and their stubs.
#include "ShaderFixture.h"

#include "Lua/EmbeddedChunks.h"
#include "Renderer/Program.h"
#include "Renderer/Effects/ShaderComposite.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderInput.h"
#include "Renderer/ShaderName.h"
#include "Renderer/Effects/ShaderProxy.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/TimeTransform.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace Kel;
using KelTest::ShaderFactoryTest;

namespace {

const char* const kWave =
    "{ category = 'filter', name = 'wave', fragment = 'P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return "
    "vec4(1.0); }' }";

// Returns the fragment source of the shader's default program, or an empty string when the program
// or its source is null, so that the find() checks below fail on npos instead of dereferencing
// null.
std::string FragmentOf(const Shader& shader)
{
    const Program* program = shader.GetResource()->GetProgram(ShaderResource::kDefault);
    return program && program->GetFragmentShaderSource() ? program->GetFragmentShaderSource() : "";
}

} // namespace

// The text splits at its first dot: what comes before is the category and everything after is the
// name, so "generator.custom.stars" keeps "custom.stars" whole. An unknown category becomes the
// default one but keeps its name. Text with no dot, or null text, gives the default category and
// an empty name.
TEST(ShaderName, ParsesCategoryAndName)
{
    struct Case
    {
        const char* text;
        ShaderCategory category;
        const char* name;
    } cases[] = {
        {"filter.blur", kCategoryFilter, "blur"},
        {"composite.add", kCategoryComposite, "add"},
        {"generator.custom.stars", kCategoryGenerator, "custom.stars"},
        {"bogus.blur", kCategoryDefault, "blur"}, // the name is kept
        {"blur", kCategoryDefault, ""},
        {nullptr, kCategoryDefault, ""},
        {"filter.", kCategoryFilter, ""},
    };
    for (const Case& c : cases)
    {
        ShaderName name(c.text);
        // Streaming a null char pointer is undefined, so a null case is printed as "null" in the
        // failure message.
        EXPECT_EQ(c.category, name.GetCategory()) << (c.text ? c.text : "null");
        EXPECT_STREQ(c.name, name.GetName()) << (c.text ? c.text : "null");
    }
    // The two-argument constructor drops the name for the default category, whereas parsing
    // "bogus.blur" keeps it, so the two ways of building a default-category name are not
    // interchangeable.
    EXPECT_STREQ("", ShaderName(kCategoryDefault, "blur").GetName());
    // Equality compares both the category and the name, so the same name in another category is a
    // different effect.
    EXPECT_EQ(ShaderName("filter.blur"), ShaderName(kCategoryFilter, "blur"));
    EXPECT_NE(ShaderName("filter.blur"), ShaderName(kCategoryGenerator, "blur"));
}

// The default shader carries no ShaderData and has two programs. They differ only in their header:
// the kTexCoordZ program's header begins with the TEX_COORD_Z define, and the plain program's
// header has no mention of it.
TEST_F(ShaderFactoryTest, DefaultShaderIsTheShellFollowedByTheDefaultKernel)
{
    Shader* shader = factory->GetDefaultShader();
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(kCategoryDefault, shader->GetCategory());
    EXPECT_EQ(nullptr, shader->GetData());
    const Program* plain = shader->GetResource()->GetProgram(ShaderResource::kDefault);
    const Program* z = shader->GetResource()->GetProgram(ShaderResource::kTexCoordZ);
    ASSERT_TRUE(plain && z);
    EXPECT_NE(nullptr, strstr(plain->GetVertexShaderSource(), "void main()"));
    EXPECT_NE(nullptr, strstr(plain->GetFragmentShaderSource(), "FragmentKernel( P_UV vec2 texCoord )\n{"));
    EXPECT_EQ(nullptr, strstr(plain->GetHeaderSource(), "TEX_COORD_Z"));
    // 22 is the length of "#define TEX_COORD_Z 1\n" (7 + 1 + 11 + 1 + 1 + 1), so the define must
    // be the very first line of the header.
    EXPECT_EQ(0, strncmp(z->GetHeaderSource(), "#define TEX_COORD_Z 1\n", 22));
}

// An effect is defined, built on first use, cached, refused while cached,
// and undefined: after that it no longer builds, and a new definition under
// the name builds afresh.
TEST_F(ShaderFactoryTest, GameEffectLifecycle)
{
    std::string log;
    // Defining only records the source. The first definition here is replaced by the next one,
    // because nothing has been built from it yet.
    EXPECT_TRUE(Define(kWave));
    // Redefined before any use: the later definition replaces the first.
    EXPECT_TRUE(Define("{ category = 'filter', name = 'wave', fragment = '/*second*/' }"));
    // Nothing is cached until the first New, so definitions alone never produce a prototype.
    EXPECT_FALSE(factory->IsCached(kCategoryFilter, "custom.wave"));

    // This first request builds from the second definition. The resource is named "custom.wave",
    // so a game effect lives under "custom." inside its category.
    std::unique_ptr<Shader> first = New("filter.custom.wave");
    ASSERT_NE(nullptr, first);
    EXPECT_NE(std::string::npos, FragmentOf(*first).find("/*second*/"));
    EXPECT_STREQ("custom.wave", first->GetResource()->GetName());
    EXPECT_EQ(kCategoryFilter, first->GetCategory());
    EXPECT_TRUE(factory->IsCached(kCategoryFilter, "custom.wave"));

    // Every later request is a clone sharing the resource.
    std::unique_ptr<Shader> second = New("filter.custom.wave");
    ASSERT_NE(nullptr, second);
    // Later requests clone the cached prototype: the resource is shared, while each clone gets its
    // own ShaderData.
    EXPECT_EQ(first->GetResource().Get(), second->GetResource().Get());
    EXPECT_NE(first->GetData(), second->GetData());

    // This definition is refused because the name is now cached. A redefinition is only accepted
    // while nothing has been built under the name, as the one above shows.
    EXPECT_FALSE(Define(kWave, &log));
    EXPECT_NE(std::string::npos,
              log.find("ERROR: Could not create custom effect. An effect (custom.wave) for category (filter) "
                       "already exists!"))
        << log;

    // Undefined: the prototype goes, the definition stays, and the next use
    // builds it afresh on a resource of its own.
    EXPECT_TRUE(Undefine("filter.custom.wave"));
    // Undefining drops only the cached prototype; the stored definition stays.
    EXPECT_FALSE(factory->IsCached(kCategoryFilter, "custom.wave"));
    EXPECT_TRUE(factory->IsDefined(kCategoryFilter, "custom.wave"));
    std::unique_ptr<Shader> rebuilt = New("filter.custom.wave");
    ASSERT_NE(nullptr, rebuilt);
    // Because the prototype was dropped, the rebuild creates a new resource instead of reusing the
    // first one.
    EXPECT_NE(first->GetResource().Get(), rebuilt->GetResource().Get());
    EXPECT_NE(std::string::npos, FragmentOf(*rebuilt).find("/*second*/"));
    EXPECT_TRUE(factory->IsCached(kCategoryFilter, "custom.wave"));
    EXPECT_TRUE(Undefine("filter.custom.wave"));
    // Undefine succeeds whenever a definition exists, even with nothing cached, and it logs
    // nothing in that case.
    EXPECT_TRUE(Undefine("filter.custom.wave", &log)) << "the definition is still there";
    EXPECT_EQ("", log);

    // Shaders made before the undefinition keep their resource.
    EXPECT_STREQ("custom.wave", first->GetResource()->GetName());

    EXPECT_TRUE(Define("{ category = 'filter', name = 'wave', fragment = '/*third*/' }"));
    std::unique_ptr<Shader> third = New("filter.custom.wave");
    ASSERT_NE(nullptr, third);
    EXPECT_NE(std::string::npos, FragmentOf(*third).find("/*third*/"));
}

// Define refuses a definition without a category, one whose category is unknown (which reports the
// same "missing" message), one without a name, and a definition that is not a table.
TEST_F(ShaderFactoryTest, RefusedDefinitionsAndUndefinitions)
{
    struct DefineCase
    {
        const char* source;
        const char* message;
    } defines[] = {
        {"{ name = 'x' }", "ERROR: Could not create custom effect. The 'category' property is missing"},
        {"{ category = 'shiny', name = 'x' }", "ERROR: Could not create custom effect. The 'category' property is missing"},
        {"{ category = 'filter' }", "ERROR: Could not create custom effect. The 'name' property is missing"},
        {"42", "ERROR: Could not create custom effect. The definition is not a table"},
    };
    for (const DefineCase& c : defines)
    {
        // Each case gets a fresh log, so one case's message cannot satisfy the check of the next.
        std::string log;
        EXPECT_FALSE(Define(c.source, &log)) << c.source;
        EXPECT_NE(std::string::npos, log.find(c.message)) << c.source << ": " << log;
    }

    struct UndefineCase
    {
        const char* name;
        const char* message;
    } undefines[] = {
        {nullptr, "ERROR: Could not undefine custom effect: name is not a string"},
        {"wave", "ERROR: Could not undefine custom effect (wave): bad category"},
        {"shiny.custom.wave", "ERROR: Could not undefine custom effect (shiny.custom.wave): bad category"},
        {"filter.custom.nothing", "ERROR: Could not undefine custom effect (custom.nothing): not found"},
    };
    for (const UndefineCase& c : undefines)
    {
        std::string log;
        EXPECT_FALSE(Undefine(c.name, &log)) << (c.name ? c.name : "number");
        EXPECT_NE(std::string::npos, log.find(c.message)) << log;
    }

    // Every built-in effect of every category is refused, composites
    // included.
    for (int c = kCategoryFilter; c < kNumCategories; ++c)
    {
        // This loop starts at kCategoryFilter, so the default category is not walked here.
        // Built-in names are given as "category.name", with no "custom." segment.
        ShaderCategory category = (ShaderCategory)c;
        for (const std::string& name : ShaderFactory::BuiltInNames(category))
        {
            std::string full = std::string(StringForShaderCategory(category)) + "." + name;
            std::string log;
            EXPECT_FALSE(Undefine(full.c_str(), &log)) << full;
            EXPECT_NE(std::string::npos, log.find("ERROR: Could not undefine built-in effect (" + name + ")")) << log;
        }
    }
}

// The built-in names are the embedded effect chunks of each category, and
// nothing else.
TEST_F(ShaderFactoryTest, BuiltInNamesFollowTheEmbeddedChunks)
{
    std::set<std::string> expected[kNumCategories];
    // Walks the embedded chunk table up to its entry with a null name, and collects the chunks
    // named "kernel_<category>_<name>_gl" for each category.
    for (const Kel_EmbeddedChunk* chunk = Kel_EmbeddedChunks(); chunk->name; ++chunk)
    {
        std::string name = chunk->name;
        for (int c = kCategoryFilter; c < kNumCategories; ++c)
        {
            std::string prefix = std::string("kernel_") + StringForShaderCategory((ShaderCategory)c) + "_";
            // The length test keeps the stripped name non-empty. For example,
            // "kernel_filter_blur_gl" has 21 characters and a 14-character prefix; 21 > 17, and
            // substr(14, 21 - 14 - 3) gives "blur".
            if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() + 3 &&
                name.compare(name.size() - 3, 3, "_gl") == 0)
            {
                expected[c].insert(name.substr(prefix.size(), name.size() - prefix.size() - 3));
            }
        }
    }
    // expected[] is only filled from kCategoryFilter upward, so the default category must have no
    // built-in names at all.
    for (int c = kCategoryDefault; c < kNumCategories; ++c)
    {
        const std::vector<std::string>& names = ShaderFactory::BuiltInNames((ShaderCategory)c);
        EXPECT_EQ(expected[c], std::set<std::string>(names.begin(), names.end()));
        // Before anything has been built, the listing of each category is exactly its built-in
        // names, in the same order.
        EXPECT_EQ(names, List((ShaderCategory)c)) << "nothing used yet";
        for (const std::string& name : names)
        {
            EXPECT_TRUE(ShaderFactory::IsBuiltIn((ShaderCategory)c, name.c_str()));
        }
    }
    // "default" is not a built-in name in either category.
    EXPECT_FALSE(ShaderFactory::IsBuiltIn(kCategoryFilter, "default"));
    EXPECT_FALSE(ShaderFactory::IsBuiltIn(kCategoryDefault, "default"));
}

TEST_F(ShaderFactoryTest, ListingAppendsTheEffectsBuiltSoFar)
{
    // The 'group' replaces "custom" in the effect's name, so this effect is requested as
    // "generator.sky.stars". The filter named 'unused' is never built.
    ASSERT_TRUE(Define("{ category = 'generator', name = 'stars', group = 'sky' }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'unused' }"));
    std::vector<std::string> before = List(kCategoryGenerator);
    // A definition alone does not appear in the listing.
    EXPECT_EQ(before.end(), std::find(before.begin(), before.end(), "sky.stars"));

    ASSERT_NE(nullptr, New("generator.sky.stars"));
    std::vector<std::string> after = List(kCategoryGenerator);
    // Building adds exactly one entry, at the end, and leaves the earlier entries in their order.
    ASSERT_EQ(before.size() + 1, after.size());
    EXPECT_EQ("sky.stars", after.back());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));

    std::vector<std::string> filters = List(kCategoryFilter);
    EXPECT_EQ(filters.end(), std::find(filters.begin(), filters.end(), "sky.stars"));
    // The listing is kept per category, and the default category lists nothing.
    EXPECT_TRUE(List(kCategoryDefault).empty());

    EXPECT_TRUE(Undefine("generator.sky.stars"));
    // Undefining the built effect takes it out of the listing again.
    EXPECT_EQ(before, List(kCategoryGenerator));
}

TEST_F(ShaderFactoryTest, VertexDataLayoutAndDefaults)
{
    // Indices are clamped into the slots: 'a' at 9 writes 2.5 into slot 3, 'b' at -2 writes 1 into
    // slot 0, the string entry is skipped, the later 'a' writes 7 into slot 1, and the nameless
    // entry takes slot 2 with 0.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'v', vertexData = {"
                       "  { name = 'a', index = 9, default = 2.5 },"
                       "  { name = 'b', index = -2, default = 1 },"
                       "  'not a table',"
                       "  { name = 'a', index = 1, default = 7 },"
                       "  { index = 2 } } }"));
    std::unique_ptr<Shader> shader = New("filter.custom.v");
    ASSERT_NE(nullptr, shader);
    const ShaderResource& resource = *shader->GetResource();
    EXPECT_FALSE(resource.UsesUniforms());
    EXPECT_FALSE(shader->UsesUniforms());
    // The name map keeps the later 'a' (slot 1), but slot 3 still holds the 2.5 written by the
    // earlier entry.
    EXPECT_EQ(1, resource.GetDataIndex("a")); // the later entry wins
    EXPECT_EQ(0, resource.GetDataIndex("b"));
    EXPECT_EQ(-1, resource.GetDataIndex("c"));
    const ShaderData* data = shader->GetData();
    ASSERT_NE(nullptr, data);
    EXPECT_FLOAT_EQ(1.f, data->GetVertexData(0));
    EXPECT_FLOAT_EQ(7.f, data->GetVertexData(1));
    EXPECT_FLOAT_EQ(0.f, data->GetVertexData(2));
    EXPECT_FLOAT_EQ(2.5f, data->GetVertexData(3));
    EXPECT_FLOAT_EQ(2.5f, data->GetVertexData(7)); // clamped
    // An effect with vertex data has no uniforms, so uniform slot 0 is null.
    EXPECT_EQ(nullptr, data->GetUniform(0));
}

TEST_F(ShaderFactoryTest, UniformDataLayoutAndDefaults)
{
    std::string log;
    // Defaults are padded or spread to fit their type: the vec4 {1, 0.5} becomes 1, 0.5, 0, 0; the
    // scalar 5 fills all three parts of the vec3; and the mat3 without a default is nine zeros.
    ASSERT_TRUE(Define("{ category = 'composite', name = 'u', uniformData = {"
                       "  { name = 'tint', type = 'vec4', index = 0, default = { 1, 0.5 } },"
                       "  { name = 'level', type = 'scalar', index = 1, default = 3 },"
                       "  { name = 'fill', type = 'vec3', index = 2, default = 5 },"
                       "  { name = 'm', type = 'mat3', index = 3 } } }"));
    std::unique_ptr<Shader> shader = New("composite.custom.u");
    ASSERT_NE(nullptr, shader);
    const ShaderResource& resource = *shader->GetResource();
    EXPECT_TRUE(resource.UsesUniforms());
    // GetUniformData returns each name's index paired with its uniform type.
    EXPECT_EQ(ShaderResource::UniformDataIndex(0, Uniform::kVec4), resource.GetUniformData("tint"));
    EXPECT_EQ(ShaderResource::UniformDataIndex(2, Uniform::kVec3), resource.GetUniformData("fill"));
    EXPECT_EQ(ShaderResource::UniformDataIndex(3, Uniform::kMat3), resource.GetUniformData("m"));

    const ShaderData* data = shader->GetData();
    float x, y, z, w;
    data->GetUniform(0)->GetValue(x, y, z, w);
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0, 0}), (std::vector<float>{x, y, z, w}));
    data->GetUniform(1)->GetValue(x);
    EXPECT_FLOAT_EQ(3.f, x);
    data->GetUniform(2)->GetValue(x, y, z);
    EXPECT_EQ((std::vector<float>{5, 5, 5}), (std::vector<float>{x, y, z}));
    const float* m = data->GetUniform(3)->GetData();
    EXPECT_TRUE(std::all_of(m, m + 9, [](float v) { return v == 0.f; }));

    // Both kinds of parameters: the uniforms are ignored, with an error.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'both', vertexData = { { name = 'a', index = 0 } },"
                       "  uniformData = { { name = 'b', index = 0, type = 'vec2' } } }"));
    std::unique_ptr<Shader> both = New("filter.custom.both", &log);
    ASSERT_NE(nullptr, both);
    EXPECT_NE(std::string::npos, log.find("ERROR: Shader (custom.both) for category (filter) has BOTH vertexData and "
                                          "uniformData, which are mutually exclusive."))
        << log;
    EXPECT_FALSE(both->UsesUniforms());
    EXPECT_EQ(0, both->GetResource()->GetDataIndex("a"));
    EXPECT_EQ(-1, both->GetResource()->GetDataIndex("b"));
    EXPECT_EQ(nullptr, both->GetData()->GetUniform(0));

    // Neither: uniforms, with empty layouts.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'none' }"));
    std::unique_ptr<Shader> none = New("filter.custom.none");
    EXPECT_TRUE(none->UsesUniforms());
    EXPECT_EQ(-1, none->GetResource()->GetDataIndex("anything"));
}

TEST_F(ShaderFactoryTest, DetailsExtensionsAndTimeTransformsAreReadWhenBuilt)
{
    std::string log;
    // The bad dataType, the numeric shellTransform and the bad details entries are all accepted
    // here. Each one is only reported when the effect is built, and none of them stops the build.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'd', dataType = 'nothing', shellTransform = 4,"
                       "  details = { lights = 2, mode = 'soft', [3] = 'x', bad = true },"
                       "  isTimeDependent = true, timeTransform = { func = 'modulo', range = 10 } }",
                       &log));
    EXPECT_EQ("", log) << "definitions are not read until they are built";
    std::unique_ptr<Shader> shader = New("filter.custom.d", &log);
    ASSERT_NE(nullptr, shader) << "unknown extensions do not stop the effect";
    EXPECT_NE(std::string::npos, log.find("No data types registered")) << log;
    EXPECT_NE(std::string::npos, log.find("`shellTransform` expected to be a string, got number")) << log;
    EXPECT_NE(std::string::npos, log.find("Invalid effect details: expected string, but got 'number' key (value = x)"));
    EXPECT_NE(std::string::npos,
              log.find("Invalid effect details: expected string, but got 'boolean' value (key = bad)"));

    const ShaderResource& resource = *shader->GetResource();
    std::map<std::string, std::string> details;
    ShaderResource::EffectDetail detail;
    // GetEffectDetail returns false past the last entry. Entries with a non-string key or a
    // non-string value are dropped, while the number 2 is kept as the string "2".
    for (int i = 0; resource.GetEffectDetail(i, detail); ++i)
    {
        details[detail.name] = detail.value;
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"lights", "2"}, {"mode", "soft"}}), details);

    // The time transform is kept because the effect declares isTimeDependent. It keeps its
    // function name and its range.
    EXPECT_TRUE(resource.UsesTime());
    ASSERT_NE(nullptr, resource.GetTimeTransform());
    EXPECT_STREQ("modulo", resource.GetTimeTransform()->GetFuncName());
    EXPECT_FLOAT_EQ(10.f, resource.GetTimeTransform()->rangeOrAmplitude);

    // A transform on an effect that does not read the time is not kept.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'still', timeTransform = { func = 'sine' } }"));
    std::unique_ptr<Shader> still = New("filter.custom.still");
    EXPECT_FALSE(still->GetResource()->UsesTime());
    EXPECT_EQ(nullptr, still->GetResource()->GetTimeTransform());

    // Registered data types are found by name; an unknown name is named.
    ZolvinEffectDataType record = {};
    record.size = sizeof(record);
    record.extraSpace = 12;
    EXPECT_TRUE(factory->RegisterDataType("blob", &record));
    EXPECT_FALSE(factory->RegisterDataType("blob", &record)) << "the name is taken";
    // A record whose size field is wrong is refused, and DataTypeSizeError gives the message for
    // it.
    record.size = 8;
    EXPECT_FALSE(factory->RegisterDataType("short", &record));
    EXPECT_STREQ("Data Type - invalid binary version for callback structure; size value isn't valid",
                 ShaderFactory::DataTypeSizeError(&record));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'typed', dataType = 'blob' }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'mistyped', dataType = 'blub' }"));
    std::unique_ptr<Shader> typed = New("filter.custom.typed");
    ASSERT_NE(nullptr, typed->GetResource()->GetDataTypeCallbacks());
    EXPECT_EQ(12u, typed->GetData()->GetExtraSize());
    // An unknown data type name is logged, but the effect still builds.
    ASSERT_NE(nullptr, New("filter.custom.mistyped", &log));
    EXPECT_NE(std::string::npos, log.find("No data type registered under 'blub'")) << log;
    // Unregistering succeeds once; the second call finds nothing under the name.
    EXPECT_TRUE(factory->UnregisterDataType("blob"));
    EXPECT_FALSE(factory->UnregisterDataType("blob"));
}

TEST_F(ShaderFactoryTest, GraphEffectsAreBuiltAfreshWithANodeMap)
{
    ASSERT_TRUE(Define("{ category = 'filter', name = 'h', vertexData = { { name = 'size', index = 0, default = 4 } } }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'v' }"));
    // 'twice' chains h into v. The input name 'paint1' becomes a node of its own in the graph.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'twice', graph = {"
                       "  nodes = { first = { effect = 'filter.custom.h', input1 = 'paint1' },"
                       "            second = { effect = 'filter.custom.v', input1 = 'first' } },"
                       "  output = 'second' } }"));
    std::unique_ptr<Shader> shader = New("filter.custom.twice");
    ShaderComposite* graph = dynamic_cast<ShaderComposite*>(shader.get());
    ASSERT_NE(nullptr, graph);
    EXPECT_TRUE(graph->IsGraph());
    EXPECT_TRUE(graph->HasInputs());
    std::vector<std::string> names;
    for (const auto& node : graph->GetNodes())
    {
        names.push_back(node.first);
    }
    // The nodes come back in name order, which here puts the input node between the two effects.
    EXPECT_EQ((std::vector<std::string>{"first", "paint1", "second"}), names);
    // The graph object is itself the output node 'second', and node 'first' is its input 0.
    EXPECT_EQ(graph, graph->FindNode("second"));
    EXPECT_TRUE(graph->IsOwnNode(graph));
    Shader* first = graph->FindNode("first");
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("custom.h", first->GetResource()->GetName());
    EXPECT_EQ(first, graph->GetInput(0).Get());
    // An input node is a ShaderProxy whose target is a ShaderInput named after the input.
    ShaderProxy* paint = dynamic_cast<ShaderProxy*>(graph->FindNode("paint1"));
    ASSERT_NE(nullptr, paint);
    ShaderInput* input = dynamic_cast<ShaderInput*>(paint->GetTarget().Get());
    ASSERT_NE(nullptr, input);
    EXPECT_STREQ("paint1", input->GetInputSource());

    // Only the nodes are cached; every request is a new graph.
    EXPECT_FALSE(factory->IsCached(kCategoryFilter, "custom.twice"));
    EXPECT_TRUE(factory->IsCached(kCategoryFilter, "custom.h"));
    std::unique_ptr<Shader> again = New("filter.custom.twice");
    ASSERT_NE(nullptr, again);
    EXPECT_NE(first, static_cast<ShaderComposite*>(again.get())->FindNode("first"));

    // A clone of a graph node is a plain effect without inputs.
    std::unique_ptr<Shader> clone(graph->Clone(nullptr));
    EXPECT_FALSE(clone->HasInputs());
    EXPECT_TRUE(static_cast<ShaderComposite*>(clone.get())->GetNodes().empty());
}

TEST_F(ShaderFactoryTest, GraphsKeepTheDefinitionsTheyWereMadeWith)
{
    // The graph takes the definition of 'inner' that exists when the graph is defined. Undefining
    // and redefining 'inner' later does not change the graph, even though the graph is first built
    // after that.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'inner', fragment = '/*old*/' }"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'outer', graph = {"
                       "  nodes = { a = { effect = 'filter.custom.inner', input1 = 'paint1' } }, output = 'a' } }"));
    ASSERT_TRUE(Undefine("filter.custom.inner"));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'inner', fragment = '/*new*/' }"));

    std::unique_ptr<Shader> outer = New("filter.custom.outer");
    ASSERT_NE(nullptr, outer);
    EXPECT_NE(std::string::npos, FragmentOf(*outer).find("/*old*/"));
    std::unique_ptr<Shader> inner = New("filter.custom.inner");
    EXPECT_NE(std::string::npos, FragmentOf(*inner).find("/*new*/"));

    // A graph defined now sees the new definition.
    ASSERT_TRUE(Define("{ category = 'filter', name = 'later', graph = {"
                       "  nodes = { a = { effect = 'filter.custom.inner', input1 = 'paint1' } }, output = 'a' } }"));
    std::unique_ptr<Shader> later = New("filter.custom.later");
    EXPECT_NE(std::string::npos, FragmentOf(*later).find("/*new*/"));
}

TEST_F(ShaderFactoryTest, BrokenGraphsAreRefusedOrFallBack)
{
    struct Case
    {
        const char* graph;
        bool builds;
        const char* message;
    } cases[] = {
        {"{ nodes = { a = { effect = 'filter.custom.plain' } } }", false, "needs an 'output'"},
        {"{ nodes = { a = { effect = 'filter.custom.plain' } }, output = 'b' }", false, "needs an 'output'"},
        {"{ nodes = { a = { effect = 'filter.custom.plain', input1 = 'a' } }, output = 'a' }", true,
         "is its own input"},
        {"{ nodes = { a = { effect = 'filter.custom.plain', input1 = 'b' }, b = { effect = 'filter.custom.plain', "
         "input1 = 'a' } }, output = 'a' }",
         true, "is its own input"},
        {"{ nodes = { a = { effect = 'filter.custom.plain', input1 = 'missing' } }, output = 'a' }", true,
         "has no node 'missing'"},
        {"{ nodes = { a = { effect = 'filter.custom.ghost', input1 = 'paint1' } }, output = 'a' }", false,
         "could not be built"},
    };
    ASSERT_TRUE(Define("{ category = 'filter', name = 'plain' }"));
    int i = 0;
    for (const Case& c : cases)
    {
        // Each case is defined under its own name, g0 to g5, so its definition is separate from
        // the other cases.
        std::string name = "g" + std::to_string(i++);
        ASSERT_TRUE(Define("{ category = 'filter', name = '" + name + "', graph = " + c.graph + " }"));
        std::string log;
        std::unique_ptr<Shader> shader = New(("filter.custom." + name).c_str(), &log);
        EXPECT_EQ(c.builds, nullptr != shader) << c.graph;
        EXPECT_NE(std::string::npos, log.find(c.message)) << c.graph << ": " << log;
    }
}

TEST_F(ShaderFactoryTest, PluginExtensionsRegisterByName)
{
    ZolvinVertexExtensionAttributeData good[] = {{"weight", 1, 0, 2, 0, 0}};
    ZolvinVertexExtension extension = {sizeof(ZolvinVertexExtension), 0, 1, good};
    EXPECT_TRUE(factory->RegisterVertexExtension("weights", &extension));
    EXPECT_FALSE(factory->RegisterVertexExtension("weights", &extension)) << "the name is taken";
    // This entry differs from 'good' only in the 5 that replaces 2, which the trace names as five
    // components; the extension is refused.
    ZolvinVertexExtensionAttributeData wide[] = {{"wide", 1, 0, 5, 0, 0}};
    ZolvinVertexExtension bad = {sizeof(ZolvinVertexExtension), 0, 1, wide};
    EXPECT_FALSE(factory->RegisterVertexExtension("wide", &bad)) << "five components";
    // A size field that does not match the structure is refused, while the correctly sized
    // extension gets a null size error.
    ZolvinVertexExtension wrongSize = {8, 0, 1, good};
    EXPECT_FALSE(factory->RegisterVertexExtension("old", &wrongSize));
    EXPECT_STREQ("Data Type - invalid binary version for extension structure; size value isn't valid",
                 ShaderFactory::VertexExtensionSizeError(&wrongSize));
    EXPECT_EQ(nullptr, ShaderFactory::VertexExtensionSizeError(&extension));
    ShaderFactory::VertexLimits limits = {4, false, false, false};
    factory->SetVertexLimits(limits);
    // With the limits set above, an entry differing from 'good' only in its last field is refused,
    // as the trace says.
    ZolvinVertexExtensionAttributeData perInstance[] = {{"offset", 1, 0, 2, 0, 1}};
    ZolvinVertexExtension instanced = {sizeof(ZolvinVertexExtension), 0, 1, perInstance};
    EXPECT_FALSE(factory->RegisterVertexExtension("instanced", &instanced)) << "no instancing on this GPU";

    SharedPtr<FormatExtensionList> found = factory->FindVertexExtension("weights");
    ASSERT_TRUE(found.NotNull());
    EXPECT_TRUE(factory->FindVertexExtension("wide").IsNull());
    ASSERT_TRUE(Define("{ category = 'filter', name = 'weighted', vertexExtension = 'weights' }"));
    std::unique_ptr<Shader> shader = New("filter.custom.weighted");
    // A built effect shares the registered format object found under its vertexExtension name.
    EXPECT_EQ(found.Get(), shader->GetResource()->GetVertexExtension().Get());
    EXPECT_TRUE(factory->UnregisterVertexExtension("weights"));
    EXPECT_FALSE(factory->UnregisterVertexExtension("weights"));
    // Unregistering succeeds only once. The built effect still holds the format afterwards.
    EXPECT_EQ(found.Get(), shader->GetResource()->GetVertexExtension().Get()) << "the effect keeps its format";

    ZolvinShellTransform transform = {};
    transform.size = sizeof(transform);
    // As with the other registries, a shell transform name can be registered only once. An effect
    // naming it then builds with a transform.
    EXPECT_TRUE(factory->RegisterShellTransform("wobble", &transform));
    EXPECT_FALSE(factory->RegisterShellTransform("wobble", &transform));
    ASSERT_TRUE(Define("{ category = 'filter', name = 'shelled', shellTransform = 'wobble' }"));
    EXPECT_NE(nullptr, New("filter.custom.shelled")->GetResource()->GetShellTransform());
    EXPECT_TRUE(factory->UnregisterShellTransform("wobble"));
}

TEST_F(ShaderFactoryTest, ExternalInfoLivesInTheGivenState)
{
    // SetExternalInfo pops the value on top of the stack and stores it in a registry table, under
    // a key made of the table name, the plugin and the key joined by colons.
    lua_pushstring(L, "value");
    ShaderFactory::SetExternalInfo(L, "plugin", "key");
    EXPECT_EQ(0, lua_gettop(L));
    lua_getfield(L, LUA_REGISTRYINDEX, "zolvinshaderexternalinfo");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "zolvinshaderexternalinfo:plugin:key");
    EXPECT_STREQ("value", lua_tostring(L, -1));
    // Pops the value and the table, so the stack is empty again before the clear.
    lua_pop(L, 2);
    // Clearing sets that key to nil in the registry table.
    ShaderFactory::ClearExternalInfo(L, "plugin", "key");
    lua_getfield(L, LUA_REGISTRYINDEX, "zolvinshaderexternalinfo");
    lua_getfield(L, -1, "zolvinshaderexternalinfo:plugin:key");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
}
