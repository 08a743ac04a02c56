// What plugins reach of the graphics extensions: incomplete records are
// refused, complete ones register with the display's shader factory, and
// only plugin textures give up a context.
#include "GraphicsFixture.h"

#include "Display/Display.h"
#include "Renderer/ShaderFactory.h"
#include "Renderer/ZolvinShellTransform.h"
#include "Renderer/ZolvinVertexExtension.h"
#include "ZolvinPlugin.h"

using namespace KelGraphicsTest;

namespace {

const char** Unchanged(ZolvinShellTransformParams* params, void*, ZolvinShellTransformCleanup*)
{
    return params->sources;
}

TEST_F(GraphicsTest, PluginExportsRefuseIncompleteRecordsAndRegisterTheRest)
{
    KEL_REQUIRE_HEADLESS_GAME(d);
    lua_State* L = this->L();

    ZolvinShellTransform transform = {};
    transform.size = sizeof(transform);
    EXPECT_EQ(0, ZolvinShaderRegisterShellTransform(L, "plugin.none", nullptr));
    EXPECT_EQ(0, ZolvinShaderRegisterShellTransform(L, "plugin.none", &transform)) << "no transform callback";
    transform.begin = Unchanged;
    EXPECT_EQ(1, ZolvinShaderRegisterShellTransform(L, "plugin.unchanged", &transform));

    ZolvinVertexExtensionAttributeData attribute = {};
    attribute.name = "pluginWeight";
    attribute.type = 1; // float
    attribute.componentCount = 1;
    ZolvinVertexExtension extension = {};
    extension.size = sizeof(extension);
    extension.attributes = &attribute;
    EXPECT_EQ(0, ZolvinGeometryRegisterVertexExtension(L, "plugin.empty", nullptr));
    EXPECT_EQ(0, ZolvinGeometryRegisterVertexExtension(L, "plugin.empty", &extension)) << "no attributes";
    extension.count = 1;
    EXPECT_EQ(1, ZolvinGeometryRegisterVertexExtension(L, "plugin.weights", &extension));
    EXPECT_TRUE(d.Display().GetShaderFactory()->FindVertexExtension("plugin.weights").NotNull());

    // A rect's fill is no plugin texture.
    ASSERT_EQ(0, luaL_loadstring(L, "return display.newRect(0, 0, 4, 4).fill"));
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    EXPECT_EQ(nullptr, ZolvinExternalGetUserData(L));
    lua_settop(L, 0);
    lua_pushnumber(L, 3);
    EXPECT_EQ(nullptr, ZolvinExternalGetUserData(L));
    lua_settop(L, 0);
}

} // namespace
