/*
 * Runs GLProgram against a live GL context and checks each program version it builds. The checks
 * cover linking, uniform locations, drawn pixels, relinking, extra-uniform lookup, compile-error
 * line reporting, shell transforms and out-of-range versions. The GLProgramTest fixture routes the
 * engine log to standard output so CaptureStdout can assert on it, and makes a 1x1 white texture
 * that DrawQuad binds to unit 0. A program must be bound with Bind(version) before that version is
 * created and linked, so each test binds first and only then queries or sends uniforms. Destroy
 * deletes every version's GL object.
 */
#include "tests/Support/GLTestContext.h"
#include "tests/Support/GLTestPrograms.h"

#include "Core/Log.h"
#include "Renderer/GL/GLExtraUniforms.h"
#include "Renderer/GL/GLProgram.h"
#include "tests/Support/CaptureStdout.h"

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace Kel;
using GLTestPrograms::Effect;
using GLTestPrograms::MakeDefaultEffect;
using GLTestPrograms::MakeEffect;
using GLTestPrograms::MakeFormat;
using GLTestPrograms::Texts;

namespace {

// Column-major 4x4 identity, sent as the view-projection matrix so quad positions in -1..1 reach
// clip space unchanged.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Every version the loops walk through, in mask-count order, then wireframe.
const Program::Version kVersions[] = {Program::kMaskCount0, Program::kMaskCount1, Program::kMaskCount2,
                                      Program::kMaskCount3, Program::kWireframe};

// A GL program on a real context, with the engine log captured.
class GLProgramTest : public GLTest
{
protected:
    // GLTest::SetUp may skip the test when no context is available, so nothing here may touch GL
    // before that check.
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
        {
            return;
        }
        // The previous sink is saved so TearDown can restore it; sending the log to standard
        // output is what lets CaptureStdout see the warnings and errors.
        fSink = Kel_LogGetSink();
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        // Every byte is 255, so the texel is opaque white whatever the byte order GL reads it in.
        GLuint white = 0xffffffff;
        glGenTextures(1, &fWhite);
        glBindTexture(GL_TEXTURE_2D, fWhite);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    }

    // Mirrors SetUp: a skipped test created no texture and changed no sink, so both undo steps are
    // guarded by the same check.
    void TearDown() override
    {
        if (!IsSkipped())
        {
            glDeleteTextures(1, &fWhite);
            Kel_LogSetSink(fSink);
        }
        GLTest::TearDown();
    }

    // A full-target quad through the stock attributes, tinted by colour.
    void DrawQuad(std::uint32_t rgba = 0xffffffff)
    {
        // Four corners in triangle-strip order, covering the whole target.
        static const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // Three components per vertex, because the texCoordZ program mode reads a third texture
        // coordinate; every z here is 1.
        static const float texCoords[] = {0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
        std::uint8_t colours[16];
        for (int i = 0; i < 4; ++i)
        {
            // The colour is packed as 0xRRGGBBAA, so 0x80000080 gives r = 0x80, g = 0, b = 0, a =
            // 0x80, and GL_TRUE later normalises each byte to 0..1.
            colours[i * 4 + 0] = rgba >> 24;
            colours[i * 4 + 1] = rgba >> 16;
            colours[i * 4 + 2] = rgba >> 8;
            colours[i * 4 + 3] = rgba;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, fWhite);
        // With no array buffer bound, the attribute pointers below are client-memory addresses.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, texCoords);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
        // Attribute 3 is not enabled as an array, so every vertex reads this constant zero.
        glVertexAttrib4f(3, 0, 0, 0, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
    }

    // Asks GL directly for the link status of the object the version holds, independently of what
    // GLProgram reports.
    static bool Linked(const GLProgram& program, Program::Version version)
    {
        GLint linked = 0;
        glGetProgramiv(program.GetVersionData(version).program, GL_LINK_STATUS, &linked);
        return linked != 0;
    }

    // Name of the white texture; zero until SetUp creates it.
    GLuint fWhite = 0;
    // The sink in force before SetUp, restored in TearDown.
    Kel_LogSink fSink = kKel_LogSinkUndecided;
};

// Every version of the default program, in both program mods, with a custom
// vertex format with instance data, and with highp and instancing forced
// off (the header lowering, the zero instance macros).
TEST_F(GLProgramTest, EveryVersionOfTheDefaultProgramsCompilesAndLinks)
{
    // A vertex kernel that reads the instance macro and both extension attributes, so the
    // instanced paths of the header are compiled.
    const Texts instancedKernel = {
        "P_POSITION vec2 VertexKernel( P_POSITION vec2 position )\n"
        "{\n"
        "\treturn position + vec2( ZolvinInstanceFloat + ZolvinK + ZolvinOffset.x, ZolvinOffset.y );\n"
        "}\n",
        GLTestPrograms::LoadChunk("kernel_default_gl").fragment,
    };
    // Zero forces nothing off; the middle entries turn off highp, then both instancing features,
    // and the last turns every feature off.
    const unsigned forcedOff[] = {0, GLCapabilities::kFragmentHighp, GLCapabilities::kDrawInstanced | GLCapabilities::kInstancedArrays,
                                  GLCapabilities::kAllFeatures};
    for (unsigned off : forcedOff)
    {
        GLCapabilities::SetForcedOff(off);
        for (bool texCoordZ : {false, true})
        {
            // Two extension attributes, offset and k, given to the custom-format effect.
            auto format = MakeFormat({{"offset", 1, 2, 1, false}, {"k", 0, 1, 0, false}});
            Effect effects[] = {MakeDefaultEffect(texCoordZ), MakeEffect(instancedKernel, texCoordZ, false, format)};
            for (Effect& effect : effects)
            {
                CaptureStdout log;
                GLProgram program;
                program.Create(effect.program);
                for (Program::Version v : kVersions)
                {
                    // Bind creates and links the version on first use, so IsCreated is only
                    // checked after it.
                    program.Bind(v);
                    ASSERT_TRUE(program.IsCreated(v));
                    EXPECT_TRUE(Linked(program, v)) << "version " << v << " forced off " << off;
                    GLint current = 0;
                    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
                    // Binding must make the version's own program object current.
                    EXPECT_EQ((GLint)program.GetVersionData(v).program, current);
                    EXPECT_GE(program.GetUniformLocation(GLProgram::kViewProjectionMatrix, v), 0);
                    for (int mask = 1; mask <= 3; ++mask)
                    {
                        // The mask matrix slots follow kViewProjectionMatrix; a slot is expected
                        // only when its index is at most the version's numeric value and the
                        // version is not wireframe. Assuming kMaskCount2 has the value 2, masks 1
                        // and 2 are found and mask 3 is not.
                        bool used = v != Program::kWireframe && mask <= v;
                        EXPECT_EQ(used, program.GetUniformLocation(GLProgram::kViewProjectionMatrix + mask, v) >= 0)
                            << "version " << v << " mask " << mask;
                    }
                    EXPECT_EQ(-1, program.GetUniformLocation(GLProgram::kUnusedSlot, v));
                }
                // An empty log across every version means no compile or link message was printed.
                EXPECT_EQ("", log.Finish());
                // The name is kept so that, after Destroy, GL itself can be asked whether the
                // object still exists.
                GLuint name = program.GetVersionData(Program::kMaskCount2).program;
                program.Destroy();
                EXPECT_FALSE(glIsProgram(name));
                EXPECT_FALSE(program.IsCreated(Program::kMaskCount2));
            }
        }
    }
}

// Draws with the default kernel, first with no mask, then with one mask texture, then in
// wireframe.
TEST_F(GLProgramTest, DefaultKernelDrawsTheTintedFillAndMasksByRed)
{
    Effect effect = MakeDefaultEffect();
    GLProgram program;
    program.Create(effect.program);
    program.Bind(Program::kMaskCount0);
    program.SendUniform(GLProgram::kViewProjectionMatrix, Program::kMaskCount0, Uniform::kMat4, kIdentity);
    DrawQuad(0x80000080); // premultiplied half-transparent red
    // Opposite corners, so the whole target is known to be filled with the tint.
    EXPECT_EQ(0x80000080u, fContext.ReadPixel(0, 0));
    EXPECT_EQ(0x80000080u, fContext.ReadPixel(kContextSize - 1, kContextSize - 1));

    // One mask: a 2x1 luminance texture, opaque on the left, mapped onto
    // the target by a matrix from positions (-1..1) to texture coordinates.
    const std::uint8_t coverage[2] = {255, 0};
    GLuint mask = 0;
    glGenTextures(1, &mask);
    // The mask texture goes on unit 2, leaving unit 0 to the white fill texture that DrawQuad
    // binds.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, mask);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Rows of two one-byte texels are not 4-byte aligned, so the unpack alignment is lowered to 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 2, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, coverage);
    // Column-major 3x3 mapping x in -1..1 to 0.5x + 0.5. For example x = -1 gives 0 and x = 1
    // gives 1, so the left half of the target samples texel 0 (255) and the right half samples
    // texel 1 (0).
    const float toMask[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 1};
    program.Bind(Program::kMaskCount1);
    program.SendUniform(GLProgram::kViewProjectionMatrix, Program::kMaskCount1, Uniform::kMat4, kIdentity);
    program.SendUniform(GLProgram::kMaskMatrix0, Program::kMaskCount1, Uniform::kMat3, toMask);
    DrawQuad(0x00ff00ff);
    EXPECT_EQ(0x00ff00ffu, fContext.ReadPixel(0, 5));
    EXPECT_EQ(0x00ff00ffu, fContext.ReadPixel(kContextSize / 2 - 1, 5));
    // With zero coverage the premultiplied result is all zero, so the right half reads transparent
    // black.
    EXPECT_EQ(0x00000000u, fContext.ReadPixel(kContextSize / 2, 5));
    EXPECT_EQ(0x00000000u, fContext.ReadPixel(kContextSize - 1, 5));

    // The wireframe version is white whatever the kernel.
    program.Bind(Program::kWireframe);
    program.SendUniform(GLProgram::kViewProjectionMatrix, Program::kWireframe, Uniform::kMat4, kIdentity);
    DrawQuad(0x00ff00ff);
    EXPECT_EQ(0xffffffffu, fContext.ReadPixel(3, 3));

    glDeleteTextures(1, &mask);
    program.Destroy();
}

// A byte attribute arrives as a float: 200 stays 200 in the shader.
TEST_F(GLProgramTest, ByteExtensionAttributeReadsAsFloatAtItsIndex)
{
    // The vertex kernel passes k / 255 plus a_dir.z to the fragment stage, which writes it to red.
    const Texts kernel = {
        "varying P_COLOR float v_k;\n"
        "P_POSITION vec2 VertexKernel( P_POSITION vec2 position )\n"
        "{\n"
        "\tv_k = ZolvinK / 255.0 + a_dir.z;\n"
        "\treturn position;\n"
        "}\n",
        "varying P_COLOR float v_k;\n"
        "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
        "{\n"
        "\treturn vec4( v_k, 0.0, 0.0, 1.0 );\n"
        "}\n",
    };
    auto format = MakeFormat({{"dir", 1, 3, 0, false}, {"k", 0, 1, 0, false}});
    Effect effect = MakeEffect(kernel, false, false, format);
    GLProgram program;
    program.Create(effect.program);
    CaptureStdout log;
    program.Bind(Program::kMaskCount0);
    // The log is captured before Bind so that a failed link prints its messages with the
    // assertion.
    ASSERT_TRUE(Linked(program, Program::kMaskCount0)) << log.Finish();
    GLuint name = program.GetVersionData(Program::kMaskCount0).program;
    // Extension attributes follow the four stock ones (0 to 3) that DrawQuad feeds, in the order
    // given to MakeFormat.
    EXPECT_EQ(4, glGetAttribLocation(name, "a_dir"));
    EXPECT_EQ(5, glGetAttribLocation(name, "a_k"));
    program.SendUniform(GLProgram::kViewProjectionMatrix, Program::kMaskCount0, Uniform::kMat4, kIdentity);

    const std::uint8_t k[4] = {200, 200, 200, 200};
    glEnableVertexAttribArray(5);
    // Not normalised, so 200 reaches the shader as 200.0; 200 / 255 is about 0.784, which writes
    // back as red byte 200 (0xc8).
    glVertexAttribPointer(5, 1, GL_UNSIGNED_BYTE, GL_FALSE, 0, k);
    // a_dir is held at zero so a_dir.z adds nothing to the red channel.
    glVertexAttrib3f(4, 0, 0, 0);
    DrawQuad();
    glDisableVertexAttribArray(5);
    EXPECT_EQ(0xc80000ffu, fContext.ReadPixel(10, 10));
    EXPECT_EQ("", log.Finish());
    program.Destroy();
}

// Linking resets a program object's uniforms to zero: a relink sends the
// values the version had again, and clears the stamps so the recorder
// sends every binding again too.
TEST_F(GLProgramTest, RelinkSendsEveryUniformAgain)
{
    const Texts kernel = {
        GLTestPrograms::LoadChunk("kernel_default_gl").vertex,
        "uniform P_COLOR vec4 u_UserData0;\n"
        "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
        "{\n"
        "\treturn u_UserData0;\n"
        "}\n",
    };
    Effect effect = MakeEffect(kernel);
    GLProgram program;
    program.Create(effect.program);
    // Both versions get the same uniforms and stamps so the reset can be checked on each of them.
    for (Program::Version v : {Program::kMaskCount0, Program::kMaskCount1})
    {
        program.Bind(v);
        program.SendUniform(GLProgram::kViewProjectionMatrix, v, Uniform::kMat4, kIdentity);
        const float blue[4] = {0, 0, 1, 1};
        program.SendUniform(GLProgram::kUserData0, v, Uniform::kVec4, blue);
        // Non-zero stamps, so a reset to zero after the update is observable.
        program.SetUniformStamp(GLProgram::kViewProjectionMatrix, v, 41);
        program.SetUniformStamp(GLProgram::kUserData0, v, 42);
    }
    program.Bind(Program::kMaskCount0);
    DrawQuad();
    // Opaque blue confirms u_UserData0 reached the fragment kernel before the relink.
    ASSERT_EQ(0x0000ffffu, fContext.ReadPixel(1, 1));

    // Invalidating the effect program makes Update relink the versions already created.
    effect.program->Invalidate();
    program.Update(effect.program);
    for (Program::Version v : {Program::kMaskCount0, Program::kMaskCount1})
    {
        EXPECT_EQ(0u, program.GetUniformStamp(GLProgram::kViewProjectionMatrix, v));
        EXPECT_EQ(0u, program.GetUniformStamp(GLProgram::kUserData0, v));
    }
    program.Bind(Program::kMaskCount0);
    DrawQuad();
    // The kernel draws only u_UserData0, so any reading other than blue would mean the relinked
    // program was not sent its values again.
    EXPECT_EQ(0x0000ffffu, fContext.ReadPixel(1, 1));

    // Versions never bound stay uncreated through an update.
    EXPECT_FALSE(program.IsCreated(Program::kMaskCount2));
    program.Destroy();
}

TEST_F(GLProgramTest, FindLooksUpNamedEffectUniforms)
{
    const Texts kernel = {
        GLTestPrograms::LoadChunk("kernel_default_gl").vertex,
        "uniform P_COLOR vec3 u_Color;\n"
        "uniform P_COLOR vec4 u_Color2;\n"
        "uniform P_DEFAULT float u_Weights[4];\n"
        "uniform sampler2D u_Extra;\n"
        "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
        "{\n"
        "\treturn vec4( u_Color, u_TotalTime ) + u_Color2 * u_Weights[3] + texture2D( u_Extra, texCoord );\n"
        "}\n",
    };
    Effect effect = MakeEffect(kernel);
    GLProgram program;
    program.Create(effect.program);

    // A finder that was never filled by GetExtraUniformsInfo must refuse every lookup and log that
    // it is uninitialised.
    GLExtraUniforms unbound;
    int32_t count = 0;
    uint32_t type = 0;
    {
        CaptureStdout log;
        EXPECT_EQ(-1, unbound.Find("u_Color", count, type));
        EXPECT_NE(std::string::npos, log.Finish().find("Extra uniforms cache not yet initialized"));
    }

    program.Bind(Program::kMaskCount0);
    GLExtraUniforms finder;
    // Ties the finder to the program object of kMaskCount0, which exists only because it was bound
    // just before.
    program.GetExtraUniformsInfo(Program::kMaskCount0, finder);
    GLuint name = program.GetVersionData(Program::kMaskCount0).program;

    struct Case { const char* name; GLint count; GLenum type; const char* message; };
    const Case cases[] = {
        // The longer name is not the shorter one's prefix match.
        {"u_Color2", 1, GL_FLOAT_VEC4, nullptr},
        {"u_Color", 1, GL_FLOAT_VEC3, nullptr},
        {"u_Weights", 4, GL_FLOAT, nullptr},
        {"u_Weights[0]", 4, GL_FLOAT, nullptr},
        {"u_Weights[3]", 1, GL_FLOAT, nullptr},
        {"u_TotalTime", 0, 0, "WARNING: `u_TotalTime` is a built-in uniform"},
        {"u_Missing", 0, 0, "WARNING: uniform `u_Missing` not found in effect"},
        {"u_Extra", 0, 0, "Location of uniform `u_Extra` found, but type unsupported"},
    };
    for (const Case& c : cases)
    {
        CaptureStdout log;
        // A sentinel count, so a lookup that leaves count unwritten shows up in the check.
        count = -7;
        type = 0;
        int32_t location = finder.Find(c.name, count, type);
        std::string said = log.Finish();
        if (c.message)
        {
            EXPECT_EQ(-1, location) << c.name;
            EXPECT_NE(std::string::npos, said.find(c.message)) << said;
            continue;
        }
        // The expected location is GL's own lookup on the same program object.
        EXPECT_EQ(glGetUniformLocation(name, c.name), location) << c.name;
        EXPECT_EQ(c.count, count) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
        EXPECT_EQ("", said);

        // Again from the cache: the same answer, with the GL program gone.
        count = -7;
        type = 0;
        GLuint saved = program.GetVersionData(Program::kMaskCount0).program;
        // The version's program name is zeroed so the second Find cannot query GL and must answer
        // from what it stored; the name is restored right after so Destroy deletes the real
        // object.
        const_cast<GLProgram::VersionData&>(program.GetVersionData(Program::kMaskCount0)).program = 0;
        EXPECT_EQ(location, finder.Find(c.name, count, type)) << c.name;
        const_cast<GLProgram::VersionData&>(program.GetVersionData(Program::kMaskCount0)).program = saved;
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.type, type);
    }

    // Another version looks the name up in its own program object.
    program.Bind(Program::kMaskCount3);
    // Switching the finder to kMaskCount3 means locations now come from that version's program
    // object.
    program.GetExtraUniformsInfo(Program::kMaskCount3, finder);
    EXPECT_EQ(glGetUniformLocation(program.GetVersionData(Program::kMaskCount3).program, "u_Color2"),
              finder.Find("u_Color2", count, type));
    EXPECT_EQ((uint32_t)GL_FLOAT_VEC4, type);

    // After a relink the names are found afresh.
    program.Update(effect.program);
    program.Bind(Program::kMaskCount3);
    EXPECT_EQ(glGetUniformLocation(program.GetVersionData(Program::kMaskCount3).program, "u_Color"),
              finder.Find("u_Color", count, type));
    EXPECT_EQ((uint32_t)GL_FLOAT_VEC3, type);
    program.Destroy();
}

// Compile errors are reported against the kernel's own lines: the compiler's
// line number minus the reported kernel start is the line in the kernel.
TEST_F(GLProgramTest, CompileErrorsPointAtKernelLines)
{
    const Texts broken = {
        "P_POSITION vec2 VertexKernel( P_POSITION vec2 position )\n"
        "{\n"
        "\treturn position + ZolvinOffset +;\n" // kernel line 3
        "}\n",
        "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
        "{\n"
        "\treturn vec4( 1.0 ) +;\n" // kernel line 3
        "}\n",
    };
    // A format with an attribute gives the vertex kernel ZolvinOffset to read.
    auto format = MakeFormat({{"offset", 1, 2, 1, false}});
    for (bool verbose : {true, false})
    {
        Effect effect = MakeEffect(broken, false, verbose, format);
        GLProgram program;
        program.Create(effect.program);
        CaptureStdout capture;
        program.Bind(Program::kMaskCount1);
        std::string log = capture.Finish();
        EXPECT_FALSE(Linked(program, Program::kMaskCount1));
        if (!verbose)
        {
            EXPECT_NE(std::string::npos, log.find("ERROR: A shader failed to compile. To see errors, add the "
                                                  "following to the top of your main.lua:"))
                << log;
            // Without verbose mode, only the generic hint is printed and no kernel-specific
            // details appear.
            EXPECT_EQ(std::string::npos, log.find("kernel"));
            program.Destroy();
            continue;
        }
        // The prepended header has lines of its own, which is why the compiler's line numbers need
        // an offset.
        EXPECT_GT(program.GetVersionData(Program::kMaskCount1).headerNumLines, 0u);
        for (const char* stage : {"vertex", "fragment"})
        {
            std::smatch match;
            std::regex pattern(std::string("An error occurred in the ") + stage +
                               " kernel\\.[^]*?0:(\\d+)\\(\\d+\\): error[^]*?Kernel starts at line number \\((\\d+)\\)");
            ASSERT_TRUE(std::regex_search(log, match, pattern)) << stage << ":\n" << log;
            EXPECT_EQ(3, std::stoi(match[1]) - std::stoi(match[2])) << stage << ":\n" << log;
        }
        program.Destroy();
    }
}

// The shell transform's callbacks see every string of each stage by name,
// the effect details and the user data; what begin returns is compiled; the
// cleanup it leaves in the program's slot runs once, at Destroy.
struct TransformLog
{
    // Stage names passed to Begin, one per call.
    std::vector<std::string> stages;
    // Names of every string Begin was handed, across both stages in call order.
    std::vector<std::string> names;
    // Each effect detail as "name=value".
    std::vector<std::string> details;
    void* userData = nullptr;
    int ends = 0;
    int cleanups = 0;
    // The string array Begin returns to the engine; its eight entries are more than the five
    // strings each stage passes here.
    const char* replaced[8] = {};
    // When set, Begin returns a null first string.
    bool giveNull = false;
};
// The callbacks are free functions, so they record into this global, which each pass resets.
TransformLog sTransform;

void Cleanup(void* slot)
{
    // Counting calls here lets the test check that Destroy runs the cleanup exactly once.
    ++sTransform.cleanups;
    *static_cast<ZolvinShellTransformCleanup*>(slot) = nullptr;
}

// Records what the engine passes and returns the same strings, except that fragmentSource is
// replaced by a shader that draws opaque blue.
const char** Begin(ZolvinShellTransformParams* params, void* workSpace, ZolvinShellTransformCleanup* cleanupSlot)
{
    sTransform.stages.push_back(params->stage);
    sTransform.userData = params->userData;
    EXPECT_NE(nullptr, workSpace);
    for (uint32_t i = 0; i < params->detailsCount; ++i)
    {
        // Details arrive as flat name/value pairs, so pair i sits at indices 2i and 2i + 1.
        sTransform.details.push_back(std::string(params->details[2 * i]) + "=" + params->details[2 * i + 1]);
    }
    for (uint32_t i = 0; i < params->count; ++i)
    {
        sTransform.names.push_back(params->names[i]);
        // Strings other than fragmentSource are returned as they came.
        sTransform.replaced[i] = params->sources[i];
        if (0 == strcmp(params->names[i], "fragmentSource"))
        {
            sTransform.replaced[i] = "void main() { gl_FragColor = vec4( 0.0, 0.0, 1.0, 1.0 ); }\n";
        }
    }
    if (sTransform.giveNull)
    {
        sTransform.replaced[0] = nullptr;
    }
    *cleanupSlot = &Cleanup;
    return sTransform.replaced;
}

void End(void*, ZolvinShellTransformCleanup* cleanupSlot)
{
    // End runs once per stage and must still see the cleanup Begin stored.
    EXPECT_EQ(&Cleanup, *cleanupSlot);
    ++sTransform.ends;
}

TEST_F(GLProgramTest, ShellTransformRewritesTheStrings)
{
    int userData = 0;
    // End and user data are set and the record has no cleanup of its own; the cleanup comes only
    // from what Begin leaves in the slot.
    ZolvinShellTransform record = {sizeof(ZolvinShellTransform), 24, &Begin, &End, nullptr, &userData};
    for (bool giveNull : {false, true})
    {
        // Each pass starts from an empty log so the counts are per program.
        sTransform = TransformLog();
        sTransform.giveNull = giveNull;
        Effect effect = MakeDefaultEffect();
        ASSERT_TRUE(effect.resource->SetShellTransform(&record));
        effect.resource->AddEffectDetail("lights", "2");
        effect.resource->AddEffectDetail("mode", "soft");
        GLProgram program;
        program.Create(effect.program);
        CaptureStdout log;
        program.Bind(Program::kMaskCount0);
        std::string said = log.Finish();
        ASSERT_TRUE(Linked(program, Program::kMaskCount0)) << said;

        EXPECT_EQ((std::vector<std::string>{"vertex", "fragment"}), sTransform.stages);
        // Each stage hands over the same four shared strings, then its own source.
        EXPECT_EQ((std::vector<std::string>{"header", "highpSupport", "mask", "texCoordZ", "vertexSource", "header",
                                            "highpSupport", "mask", "texCoordZ", "fragmentSource"}),
                  sTransform.names);
        EXPECT_EQ((std::vector<std::string>{"lights=2", "mode=soft", "lights=2", "mode=soft"}), sTransform.details);
        EXPECT_EQ(&userData, sTransform.userData);
        EXPECT_EQ(2, sTransform.ends);

        program.SendUniform(GLProgram::kViewProjectionMatrix, Program::kMaskCount0, Uniform::kMat4, kIdentity);
        DrawQuad(0xff0000ff);
        if (giveNull)
        {
            // A transform that gave a null string is not trusted.
            EXPECT_NE(std::string::npos, said.find("ERROR: a shell transform gave no text")) << said;
            // The null output is rejected, so the untransformed default kernel draws the red tint.
            EXPECT_EQ(0xff0000ffu, fContext.ReadPixel(2, 2));
        }
        else
        {
            EXPECT_EQ("", said);
            // The transformed fragment shader ignores the tint and draws blue.
            EXPECT_EQ(0x0000ffffu, fContext.ReadPixel(2, 2));
        }
        EXPECT_EQ(0, sTransform.cleanups);
        program.Destroy();
        // A second Destroy must not run the cleanup again, as the count of one shows.
        program.Destroy();
        EXPECT_EQ(1, sTransform.cleanups);
    }

    // A cleanup in the record itself is every program's from its creation.
    sTransform = TransformLog();
    // No End callback and no user data, but a cleanup in the record itself; Destroy must run it
    // even though the program was never bound.
    ZolvinShellTransform withCleanup = {sizeof(ZolvinShellTransform), 0, &Begin, nullptr, &Cleanup, nullptr};
    Effect effect = MakeDefaultEffect();
    ASSERT_TRUE(effect.resource->SetShellTransform(&withCleanup));
    GLProgram program;
    program.Create(effect.program);
    program.Destroy();
    EXPECT_EQ(1, sTransform.cleanups);
}

TEST_F(GLProgramTest, BindingAVersionThatDoesNotExistBindsNothing)
{
    Effect effect = MakeDefaultEffect();
    GLProgram program;
    program.Create(effect.program);
    CaptureStdout log;
    // Both -1 and kNumVersions are out of range; only the message for -1 is checked.
    program.Bind((Program::Version)-1);
    program.Bind(Program::kNumVersions);
    EXPECT_NE(std::string::npos, log.Finish().find("ERROR: program version -1 does not exist"));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Zero means no program object was made current by either call.
    EXPECT_EQ(0, current);
    program.Destroy();
}

} // namespace
