/*
 * Tests for GLCapabilities, run against the GL test context. ParseFeatureList turns a
 * comma-separated list of feature names into a bit mask and logs a warning for each name it does
 * not know. The probe sets each feature from the context's extension string. A forced-off mask
 * hides features from Has and from the entry-point getters, but GetProbedFeatures still reports
 * them. The probe result and the forced-off mask are global, so each test resets them with Forget
 * or SetForcedOff(0) before it ends, leaving nothing behind for later tests.
 */
#include "tests/Support/GLTestContext.h"

#include "Core/Log.h"
#include "tests/Support/CaptureStdout.h"

#include <cstdlib>
#include <string>

using namespace Kel;

namespace {

// The capability probe on the GL test context.
using GLCapabilitiesProbe = GLTest;

// The cases pin down the parsing rules. Null and empty lists give 0. Spaces around a name are
// trimmed, and empty items between commas are skipped without a warning. "instancing" sets both
// instancing bits, while "divisors" sets only kInstancedArrays. Names are case-sensitive, so "VAO"
// gives 0 and warns. An unknown name warns, but the known names in the same list still count.
TEST(GLCapabilities, FeatureListsNameTheSwitches)
{
    struct Case { const char* list; unsigned mask; bool warns; };
    const Case cases[] = {
        {nullptr, 0, false},
        {"", 0, false},
        {"vao", GLCapabilities::kVertexArrayObject, false},
        {" instancing , highp ", GLCapabilities::kDrawInstanced | GLCapabilities::kInstancedArrays |
                                     GLCapabilities::kFragmentHighp, false},
        {"divisors,,", GLCapabilities::kInstancedArrays, false},
        {"vao,instancing,texture_rg,highp", GLCapabilities::kAllFeatures, false},
        {"texture_rg,bogus", GLCapabilities::kTextureRG, true},
        {"VAO", 0, true},
    };
    // The log sink is global: it is pointed at standard output so CaptureStdout sees the warnings,
    // and it is put back afterwards so later tests keep the previous sink.
    Kel_LogSink sink = Kel_LogGetSink();
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so a warning from one list cannot be credited to the
        // next.
        CaptureStdout log;
        EXPECT_EQ(c.mask, GLCapabilities::ParseFeatureList(c.list)) << (c.list ? c.list : "null");
        EXPECT_EQ(c.warns, log.Finish().find("WARNING: unknown GL capability") != std::string::npos);
    }
    Kel_LogSetSink(sink);
}

TEST_F(GLCapabilitiesProbe, ProbeMatchesTheExtensionStringAndForcingTurnsFeaturesOff)
{
    // Forget drops any earlier probe, so the probe runs again on this context, and clearing the
    // forced-off mask keeps an earlier test's mask from hiding features.
    GLCapabilities::Forget();
    GLCapabilities::SetForcedOff(0);
    struct Case { GLCapabilities::Feature feature; const char* extension; };
    const Case cases[] = {
        {GLCapabilities::kVertexArrayObject, "GL_OES_vertex_array_object"},
        {GLCapabilities::kDrawInstanced, "GL_EXT_draw_instanced"},
        {GLCapabilities::kInstancedArrays, "GL_EXT_instanced_arrays"},
        {GLCapabilities::kTextureRG, "GL_EXT_texture_rg"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GLCapabilities::HasExtension(c.extension), GLCapabilities::Has(c.feature)) << c.extension;
    }
    // Extension names must match whole: a prefix of GL_EXT_draw_instanced is not reported, and the
    // empty name never matches.
    EXPECT_FALSE(GLCapabilities::HasExtension("GL_EXT_draw"));
    EXPECT_FALSE(GLCapabilities::HasExtension(""));

    // Mesa's llvmpipe offers these; the forced-off paths below need them.
    const unsigned needed = GLCapabilities::kVertexArrayObject | GLCapabilities::kDrawInstanced |
                            GLCapabilities::kFragmentHighp;
    // This stops the test on drivers without these features, because every forced-off check below
    // assumes they were probed on.
    ASSERT_EQ(needed, GLCapabilities::GetProbedFeatures() & needed);

    PFNGLGENVERTEXARRAYSOESPROC gen = GLCapabilities::GenVertexArrays();
    ASSERT_NE(nullptr, gen);
    GLuint vao = 0;
    gen(1, &vao);
    GLCapabilities::BindVertexArray()(vao);
    GLCapabilities::BindVertexArray()(0);
    GLCapabilities::DeleteVertexArrays()(1, &vao);
    EXPECT_NE(0u, vao);

    EXPECT_TRUE(GLCapabilities::SupportsInstancing());
    EXPECT_NE(nullptr, GLCapabilities::DrawArraysInstanced());
    // Without divisors, instancing rests on draw_instanced alone, which gives the "*EXT" suffix
    // and no divisor entry point.
    if (!GLCapabilities::Has(GLCapabilities::kInstancedArrays))
    {
        EXPECT_STREQ("*EXT", GLCapabilities::InstanceIDSuffix());
        EXPECT_FALSE(GLCapabilities::SupportsDivisors());
        EXPECT_EQ(nullptr, GLCapabilities::VertexAttribDivisor());
    }

    // "instancing" clears both instancing bits, so SupportsInstancing is false and the instanced
    // draw entry points and suffix become null.
    GLCapabilities::SetForcedOff(GLCapabilities::ParseFeatureList("vao,instancing,highp"));
    EXPECT_FALSE(GLCapabilities::Has(GLCapabilities::kVertexArrayObject));
    EXPECT_FALSE(GLCapabilities::Has(GLCapabilities::kFragmentHighp));
    EXPECT_FALSE(GLCapabilities::SupportsInstancing());
    EXPECT_EQ(nullptr, GLCapabilities::GenVertexArrays());
    EXPECT_EQ(nullptr, GLCapabilities::DrawArraysInstanced());
    EXPECT_EQ(nullptr, GLCapabilities::DrawElementsInstanced());
    EXPECT_EQ(nullptr, GLCapabilities::InstanceIDSuffix());
    // Forcing leaves the probed mask untouched.
    EXPECT_EQ(needed, GLCapabilities::GetProbedFeatures() & needed);

    // Clearing the mask brings features back without a new probe.
    GLCapabilities::SetForcedOff(0);
    EXPECT_TRUE(GLCapabilities::Has(GLCapabilities::kFragmentHighp));
}

TEST_F(GLCapabilitiesProbe, EnvironmentForcesFeaturesOffAtTheProbe)
{
    // The variable is read at probe time, so Forget must follow setenv. The space after the comma
    // shows that trimming applies here too.
    setenv("ZOLVIN_GL_DISABLE", "highp, vao", 1);
    GLCapabilities::Forget();
    EXPECT_EQ(GLCapabilities::kFragmentHighp | GLCapabilities::kVertexArrayObject, GLCapabilities::GetForcedOff());
    EXPECT_FALSE(GLCapabilities::Has(GLCapabilities::kFragmentHighp));
    EXPECT_FALSE(GLCapabilities::Has(GLCapabilities::kVertexArrayObject));
    EXPECT_TRUE(GLCapabilities::Has(GLCapabilities::kDrawInstanced));
    // The variable is unset and a fresh probe run, so later probes are not forced off.
    unsetenv("ZOLVIN_GL_DISABLE");
    GLCapabilities::Forget();
    EXPECT_TRUE(GLCapabilities::Has(GLCapabilities::kFragmentHighp));
}

} // namespace
