/*
 * Checks ShaderResource through its public calls alone. Each program placed in a slot is linked
 * back to the resource, and only the first program per slot is kept. Parameter names resolve
 * through the vertex or the uniform table depending on a flag, with a plugin callback as the
 * fallback. Plugin records are accepted only when their size field matches, and are kept as
 * copies.
 */
#include "Renderer/Program.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/TimeTransform.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kel;

namespace {

// Value the plugin data-index callback returns; the test sets it before each lookup to steer the
// fallback path.
int sPluginIndex = 0;
int PluginIndex(const char*)
{
    return sPluginIndex;
}

TEST(ShaderResource, ProgramsLinkBackAndSlotsFillOnce)
{
    Program* first = new Program(nullptr);
    ShaderResource resource(first, kCategoryFilter, "blur");
    EXPECT_EQ(&resource, first->GetShaderResource());
    EXPECT_EQ(first, resource.GetProgram(ShaderResource::kDefault));
    EXPECT_EQ(nullptr, resource.GetProgram(ShaderResource::kTexCoordZ));
    EXPECT_STREQ("blur", resource.GetName());

    Program* z = new Program(nullptr);
    resource.SetProgram(ShaderResource::kTexCoordZ, z);
    Program other(nullptr);
    resource.SetProgram(ShaderResource::kTexCoordZ, &other); // taken: ignored
    EXPECT_EQ(z, resource.GetProgram(ShaderResource::kTexCoordZ));
    EXPECT_EQ(&resource, z->GetShaderResource());
    // The rejected program stays unlinked, so an ignored SetProgram has no side effect on its
    // argument.
    EXPECT_EQ(nullptr, other.GetShaderResource());
    resource.SetTimeTransform(new TimeTransform);
    // An unnamed resource still reports a non-null empty name, since EXPECT_STREQ would fail on
    // null.
    EXPECT_STREQ("", ShaderResource(nullptr, kCategoryDefault).GetName());
}

TEST(ShaderResource, ParametersResolveByLayoutThenPluginIndex)
{
    ShaderResource resource(nullptr, kCategoryGenerator);
    EXPECT_EQ(-1, resource.GetDataIndex("anything"));

    resource.SetVertexDataIndex("sigma", 1);
    resource.SetVertexDataIndex("sigma", 2); // the later entry wins
    resource.SetUniformDataIndex("color", 3, Uniform::kVec4);
    EXPECT_EQ(2, resource.GetDataIndex("sigma"));
    EXPECT_EQ(-1, resource.GetDataIndex("color"));
    EXPECT_EQ(-1, resource.GetUniformData("color").first);

    resource.SetUsesUniforms(true);
    EXPECT_EQ(3, resource.GetDataIndex("color"));
    EXPECT_EQ(ShaderResource::UniformDataIndex(3, Uniform::kVec4), resource.GetUniformData("color"));
    EXPECT_EQ(-1, resource.GetDataIndex("sigma"));

    ZolvinEffectDataType record = {};
    // A record whose size field differs from the struct size is refused before any callback is
    // stored.
    record.size = sizeof(record) - 8;
    EXPECT_FALSE(resource.SetDataTypeCallbacks(&record));
    record.size = sizeof(record);
    record.dataIndex = &PluginIndex;
    ASSERT_TRUE(resource.SetDataTypeCallbacks(&record));
    record = ZolvinEffectDataType{}; // the resource keeps its own copy
    sPluginIndex = 2;
    // Names outside the layout reach the callback, and its 2 comes back as 6, so the resource adds
    // 4 to it; a null name takes the same path.
    EXPECT_EQ(6, resource.GetDataIndex("extra"));
    EXPECT_EQ(6, resource.GetDataIndex(nullptr));
    // Layout names still win over the callback.
    EXPECT_EQ(3, resource.GetDataIndex("color"));
    sPluginIndex = -1;
    // A negative callback result is passed through as -1 rather than offset.
    EXPECT_EQ(-1, resource.GetDataIndex("extra"));
}

TEST(ShaderResource, DetailsAndShellTransformAreCopies)
{
    ShaderResource resource(nullptr, kCategoryComposite);
    ShaderResource::EffectDetail detail;
    EXPECT_FALSE(resource.GetEffectDetail(0, detail));
    resource.AddEffectDetail("lights", "2");
    ASSERT_TRUE(resource.GetEffectDetail(0, detail));
    EXPECT_STREQ("lights", detail.name);
    EXPECT_STREQ("2", detail.value);
    EXPECT_FALSE(resource.GetEffectDetail(1, detail));
    // Both ends of the detail index are bounds-checked.
    EXPECT_FALSE(resource.GetEffectDetail(-1, detail));

    ZolvinShellTransform record = {sizeof(ZolvinShellTransform), 24, nullptr, nullptr, nullptr, &record};
    ZolvinShellTransform wrong = record;
    wrong.size = 40;
    EXPECT_FALSE(resource.SetShellTransform(&wrong));
    EXPECT_EQ(nullptr, resource.GetShellTransform());
    ASSERT_TRUE(resource.SetShellTransform(&record));
    // Clearing the caller's record leaves the stored 24, so the resource holds its own copy.
    record.workSpaceSize = 0;
    EXPECT_EQ(24u, resource.GetShellTransform()->workSpaceSize);
    // Passing null clears the transform and counts as success.
    EXPECT_TRUE(resource.SetShellTransform(nullptr));
    EXPECT_EQ(nullptr, resource.GetShellTransform());
}

} // namespace
