// What plugins reach of the graphics extensions: incomplete records are
// refused, complete ones register with the display's shader factory, and
// only plugin textures give up a context.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"
#include "ZolvinPlugin.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

const char** Unchanged(ZolvinShellTransformParams* params, void*, ZolvinShellTransformCleanup*)
{
    return params->sources;
}

// A game on a 64 x 64 display whose content units are its pixels.
class GraphicsPluginExports : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

TEST_F(GraphicsPluginExports, PluginExportsRefuseIncompleteRecordsAndRegisterTheRest)
{
    KEL_REQUIRE_HEADLESS_GAME(d);
    lua_State* L = d.L();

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
