// The matrix helpers against closed forms, and the shader-extension
// registrations' refusals on a running game's shader factory.
#include "PluginTestSupport.h"

#include "tests/Support/HeadlessGame.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include "lauxlib.h"
}
#include <cstring>
#include <string>

namespace {

// Compares all 16 elements with an absolute tolerance of 1e-6 and names the failing index.
void ExpectMatrix(const float expected[16], const float actual[16], const char* what)
{
    for (int i = 0; i < 16; i++)
    {
        EXPECT_NEAR(expected[i], actual[i], 1e-6f) << what << " [" << i << "]";
    }
}

} // namespace

TEST(PluginMatrices, HelpersEqualTheirClosedFormsAndMultiplyInOrder)
{
    float out[16];
    // The arrays are column-major, with translation in elements 12 to 14; with a field of view of
    // π/2 the focal term is 1/tan(π/4) = 1, and with planes 1 and 3 element 10 is (3+1)/(1−3) = −2
    // and element 14 is 2·3·1/(1−3) = −3.
    ZolvinCreatePerspectiveMatrix((float)M_PI / 2, 1, 1, 3, out);
    const float perspective[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0 };
    ExpectMatrix(perspective, out, "perspective");

    // With x from 0 to 4, y from 0 to 2 and z from −1 to 1 the scales are 2/4 = 0.5, 2/2 = 1 and
    // −2/2 = −1, and the translation is −(4+0)/4 = −1, −(2+0)/2 = −1 and 0.
    ZolvinCreateOrthoMatrix(0, 4, 0, 2, -1, 1, out);
    const float ortho[16] = { 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1 };
    ExpectMatrix(ortho, out, "ortho");

    // Looking down +x from (2, 0, 0) with +y up: side +z, forward -x.
    const float eye[3] = { 2, 0, 0 }, center[3] = { 3, 0, 0 }, up[3] = { 0, 1, 0 };
    ZolvinCreateViewMatrix(eye, center, up, out);
    // Element 14 is 2 because the eye sits 2 units from the origin along the viewing direction.
    const float view[16] = { 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 1 };
    ExpectMatrix(view, out, "view");

    // a * b applies b first: scale by 2, then move by 1.
    const float move[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1 };
    const float scale[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1 };
    ZolvinMultiplyMatrix4x4(move, scale, out);
    // The translation stays 1 rather than 2, which shows that the scale applied first; multiplying
    // in the other order would give 2 in element 12.
    const float product[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1 };
    ExpectMatrix(product, out, "move * scale");

    EXPECT_EQ((uintptr_t)42, ZolvinVerify(42));
    EXPECT_EQ(4, ZolvinExternalFormatBPP(0));
    EXPECT_EQ(1, ZolvinExternalFormatBPP(1));
    EXPECT_EQ(3, ZolvinExternalFormatBPP(2));
    EXPECT_EQ(4, ZolvinExternalFormatBPP(3));
}

namespace {

// A non-null begin callback, so the later refusal can only come from the size field.
const char** BeginNothing(ZolvinShellTransformParams*, void*, ZolvinShellTransformCleanup*)
{
    return nullptr;
}

} // namespace

TEST(PluginShaderExtensions, RegistrationsRefuseBadRecordsAndNamesAndHandlesOutsideCallbacks)
{
    Kel::Test::HeadlessGame game(32, 32, "content = { width = 32, height = 32 }");
    ASSERT_TRUE(game.IsValid()) << game.Error();
    lua_State* L = game.L();

    ZolvinShellTransform transform;
    memset(&transform, 0, sizeof transform);
    transform.size = sizeof transform;
    // A zeroed record with the right size but no begin callback is refused.
    EXPECT_EQ(0, ZolvinShaderRegisterShellTransform(L, "shell", &transform)) << "no callback";
    transform.begin = BeginNothing;
    transform.size = 40;
    Kel::Test::LogCapture log;
    EXPECT_EQ(0, ZolvinShaderRegisterShellTransform(L, "shell", &transform));
    const std::string logged = log.Take();
    EXPECT_NE(std::string::npos,
              logged.find("Shell transform - invalid binary version for callback structure; size value isn't valid"))
        << logged;
    transform.size = sizeof transform;
    EXPECT_EQ(1, ZolvinShaderRegisterShellTransform(L, "shell", &transform));
    // A second registration under a name that is already taken is refused, and unregistering
    // succeeds only once.
    EXPECT_EQ(0, ZolvinShaderRegisterShellTransform(L, "shell", &transform)) << "taken";
    EXPECT_EQ(1, ZolvinShaderUnregisterShellTransform(L, "shell"));
    EXPECT_EQ(0, ZolvinShaderUnregisterShellTransform(L, "shell"));

    EXPECT_EQ(0, ZolvinShaderUnregisterEffectDataType(L, "never"));
    EXPECT_EQ(0, ZolvinGeometryUnregisterVertexExtension(L, "never"));
    ZolvinVertexExtension empty;
    memset(&empty, 0, sizeof empty);
    empty.size = sizeof empty;
    // Both a zeroed extension record and a null record are refused.
    EXPECT_EQ(0, ZolvinGeometryRegisterVertexExtension(L, "empty", &empty));
    EXPECT_EQ(0, ZolvinGeometryRegisterVertexExtension(L, "empty", nullptr));

    // No callback runs: no handle resolves, and no slot opens.
    unsigned int size = 0;
    ZolvinEffectDetail detail;
    // Outside a shader callback, handles built from an arbitrary pointer resolve to nothing, and
    // the version query answers −1.
    EXPECT_EQ(0, ZolvinRendererReadStateBlock((ZolvinHandle)&size, 1, nullptr, &size));
    EXPECT_EQ(nullptr, ZolvinCommandBufferGetBaseAddress((ZolvinHandle)&size));
    EXPECT_EQ(-1, ZolvinShaderGetVersion(0, 0));
    EXPECT_EQ(0, ZolvinShaderGetEffectDetail(0, 0, &detail));
    EXPECT_EQ(0, ZolvinShaderRawDraw(0, 0, 0));

    // Without a runtime nothing registers.
    lua_State* bare = luaL_newstate();
    unsigned long id = 0;
    ZolvinCommand command = { [](ZolvinHandle, const uint8_t*, unsigned int) {}, nullptr };
    EXPECT_EQ(0, ZolvinRendererRegisterCommand(bare, &command, &id));
    lua_close(bare);
}
