/*
 * Tests GLProgramSource::Compose. For each stage, it builds a shader as an ordered list of named
 * strings: header, highpSupport, mask and texCoordZ, then the optional extensionAttributes and
 * instanceID, and last the stage source. Compose takes the program, a version, an optional vertex
 * format, a highp flag and an optional instance-ID suffix. The tests read the result back by name
 * with GetString, by position with GetNames and GetStrings, as joined text with GetText, and as
 * line counts that place the stage source within the joined text.
 */
#include "tests/Support/GLTestPrograms.h"
#include "Renderer/GL/GLProgramSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kel;

namespace {

// Copies the stage's names into strings, so a whole list can be compared in one expectation.
std::vector<std::string> Names(GLProgramSource& source, GLProgramSource::Stage stage)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < source.GetCount(stage); ++i)
    {
        names.push_back(source.GetNames(stage)[i]);
    }
    return names;
}

// The sources are "VS\n" and "FS\n" so that tests can find exactly where the stage source starts.
std::unique_ptr<Program> MakeProgram(const char* header)
{
    std::unique_ptr<Program> program(new Program(nullptr));
    program->SetHeaderSource(header);
    program->SetVertexShaderSource("VS\n");
    program->SetFragmentShaderSource("FS\n");
    return program;
}

// Each version maps to its MASK_COUNT define. The highp flag is true only for kMaskCount2, so both
// values of highpSupport are checked. Wireframe uses MASK_COUNT 0 and replaces the fragment source
// with a constant white shader.
TEST(GLProgramSource, EachVersionGetsItsMaskLineAndWireframeIsWhite)
{
    struct Case { Program::Version version; const char* mask; const char* fragment; };
    const Case cases[] = {
        {Program::kMaskCount0, "#define MASK_COUNT 0\n", "FS\n"},
        {Program::kMaskCount1, "#define MASK_COUNT 1\n", "FS\n"},
        {Program::kMaskCount2, "#define MASK_COUNT 2\n", "FS\n"},
        {Program::kMaskCount3, "#define MASK_COUNT 3\n", "FS\n"},
        {Program::kWireframe, "#define MASK_COUNT 0\n", "void main(){gl_FragColor = vec4(1.0);}"},
    };
    auto program = MakeProgram("H\n");
    for (const Case& c : cases)
    {
        GLProgramSource source;
        // The fourth argument alone drives the FRAGMENT_SHADER_SUPPORTS_HIGHP define.
        source.Compose(*program, c.version, nullptr, c.version == Program::kMaskCount2, nullptr);
        const std::vector<std::string> vertexNames = {"header", "highpSupport", "mask", "texCoordZ", "vertexSource"};
        const std::vector<std::string> fragmentNames = {"header", "highpSupport", "mask", "texCoordZ", "fragmentSource"};
        EXPECT_EQ(vertexNames, Names(source, GLProgramSource::kVertex));
        EXPECT_EQ(fragmentNames, Names(source, GLProgramSource::kFragment));
        const char* highp = c.version == Program::kMaskCount2 ? "#define FRAGMENT_SHADER_SUPPORTS_HIGHP 1\n"
                                                              : "#define FRAGMENT_SHADER_SUPPORTS_HIGHP 0\n";
        for (auto stage : {GLProgramSource::kVertex, GLProgramSource::kFragment})
        {
            EXPECT_STREQ("H\n", source.GetString(stage, "header"));
            EXPECT_STREQ(highp, source.GetString(stage, "highpSupport"));
            EXPECT_STREQ(c.mask, source.GetString(stage, "mask"));
            // With no format, texCoordZ is present but empty.
            EXPECT_STREQ("", source.GetString(stage, "texCoordZ"));
        }
        EXPECT_STREQ("VS\n", source.GetString(GLProgramSource::kVertex, "vertexSource"));
        EXPECT_STREQ(c.fragment, source.GetString(GLProgramSource::kFragment, "fragmentSource"));
    }
}

TEST(GLProgramSource, LineCountsCoverEverythingBeforeTheSource)
{
    // Three newlines of header and the two define lines.
    auto program = MakeProgram("a\nb\nc\n");
    GLProgramSource source;
    source.Compose(*program, Program::kMaskCount0, nullptr, true, nullptr);
    // The common count covers the strings that both stages share and is the same for each stage.
    EXPECT_EQ(5u, source.GetCommonLineCount());
    EXPECT_EQ(5u, source.GetLinesBeforeSource(GLProgramSource::kFragment));
    EXPECT_EQ(5u, source.GetLinesBeforeSource(GLProgramSource::kVertex));

    // A custom format's declarations and the extension line move the vertex
    // kernel further down; the fragment stage is unchanged.
    auto format = GLTestPrograms::MakeFormat({{"dir", 1, 3, 0, false}, {"spin", 1, 1, 1, false}});
    // Composing again into the same object replaces its earlier result. The format adds extension
    // attributes and the "*EXT" suffix adds an extension line, both in the vertex stage only.
    source.Compose(*program, Program::kMaskCount0, format.Get(), true, "*EXT");
    std::string text = source.GetText(GLProgramSource::kVertex);
    // rfind makes the match the stage source at the end, even if generated text before it also
    // contains "VS\n". CountLines over that prefix must equal the reported count.
    uint32_t before = Program::CountLines(text.substr(0, text.rfind("VS\n")).c_str());
    EXPECT_EQ(before, source.GetLinesBeforeSource(GLProgramSource::kVertex));
    // The vertex count must exceed nine, at least four lines more than without the format.
    EXPECT_GT(before, 5u + 4);
    EXPECT_EQ(5u, source.GetLinesBeforeSource(GLProgramSource::kFragment));
    EXPECT_EQ(5u, source.GetCommonLineCount());
}

// GLSL ES 1.00 has no integer attributes: byte attributes are declared as
// float or vecN like float ones (their values arrive converted to float).
TEST(GLProgramSource, ExtensionAttributesAreFloatDeclarationsWithMacros)
{
    // The third value in each entry is the component count: 1 gives float, and 2 to 4 give vecN.
    // Each attribute is declared as a_ plus its name, and a macro named Zolvin plus the name with
    // its first letter capitalised points to it ("dir" becomes ZolvinDir).
    auto program = MakeProgram("H\n");
    auto format = GLTestPrograms::MakeFormat({
        {"dir", 1, 3, 0, false},
        {"k", 0, 1, 0, false},
        {"rgba", 0, 4, 0, true},
        {"pair", 0, 2, 0, false},
    });
    GLProgramSource source;
    source.Compose(*program, Program::kMaskCount0, format.Get(), true, "*EXT");
    const std::vector<std::string> names = {"header", "highpSupport", "mask", "texCoordZ", "extensionAttributes",
                                            "vertexSource"};
    EXPECT_EQ(names, Names(source, GLProgramSource::kVertex));
    EXPECT_STREQ("attribute vec3 a_dir;\n"
                 "attribute float a_k;\n"
                 "attribute vec4 a_rgba;\n"
                 "attribute vec2 a_pair;\n"
                 "\n"
                 "#define ZolvinDir a_dir\n"
                 "#define ZolvinK a_k\n"
                 "#define ZolvinRgba a_rgba\n"
                 "#define ZolvinPair a_pair\n",
                 source.GetString(GLProgramSource::kVertex, "extensionAttributes"));
    // The fragment stage keeps its five strings; attributes belong to the vertex stage only.
    EXPECT_EQ(5u, source.GetCount(GLProgramSource::kFragment));
    // No integer types appear anywhere in the vertex text.
    EXPECT_EQ(std::string::npos, source.GetText(GLProgramSource::kVertex).find("int"));
}

// When the format carries instance-rate data, or is instanced by id, the vertex stage gains
// instanceID. With the "*EXT" suffix, "\n#extension GL_EXT_draw_instanced : enable\n" goes after
// the header's first line, and a newline is added if that line has none. An empty suffix uses
// gl_InstanceID with no extension line. A null suffix defines the macros as constants 0 and 0.
TEST(GLProgramSource, InstanceMacrosFollowTheSuffix)
{
    struct Case
    {
        const char* header;
        const char* suffix;
        bool byID; // instanced by id instead of by instance-rate data
        const char* vertexHeader;
        const char* instanceID;
    };
    const Case cases[] = {
        {"\n#define P_UV mediump\n", "*EXT", false, "\n\n#extension GL_EXT_draw_instanced : enable\n#define P_UV mediump\n",
         "\n#define ZolvinInstanceID int(gl_InstanceIDEXT)\n\n#define ZolvinInstanceFloat float(gl_InstanceIDEXT)\n\n"},
        {"#define TEX_COORD_Z 1\nX\n", "*EXT", true,
         "#define TEX_COORD_Z 1\n\n#extension GL_EXT_draw_instanced : enable\nX\n",
         "\n#define ZolvinInstanceID int(gl_InstanceIDEXT)\n\n#define ZolvinInstanceFloat float(gl_InstanceIDEXT)\n\n"},
        // A header without a line end still ends the extension line.
        {"", "*EXT", false, "\n\n#extension GL_EXT_draw_instanced : enable\n",
         "\n#define ZolvinInstanceID int(gl_InstanceIDEXT)\n\n#define ZolvinInstanceFloat float(gl_InstanceIDEXT)\n\n"},
        {"H\n", "", false, "H\n",
         "\n#define ZolvinInstanceID int(gl_InstanceID)\n\n#define ZolvinInstanceFloat float(gl_InstanceID)\n\n"},
        {"H\n", nullptr, false, "H\n", "\n#define ZolvinInstanceID 0\n\n#define ZolvinInstanceFloat 0.\n\n"},
        {"H\n", nullptr, true, "H\n", "\n#define ZolvinInstanceID 0\n\n#define ZolvinInstanceFloat 0.\n\n"},
    };
    for (const Case& c : cases)
    {
        auto program = MakeProgram(c.header);
        auto format = c.byID ? GLTestPrograms::MakeFormat({{"a", 1, 2, 0, false}}, true)
                             : GLTestPrograms::MakeFormat({{"a", 1, 2, 0, false}, {"b", 1, 1, 1, false}});
        GLProgramSource source;
        source.Compose(*program, Program::kMaskCount1, format.Get(), false, c.suffix);
        // The seven vertex strings are the four shared ones, extensionAttributes, instanceID and
        // the source.
        EXPECT_EQ(7u, source.GetCount(GLProgramSource::kVertex)) << c.header;
        EXPECT_STREQ(c.vertexHeader, source.GetString(GLProgramSource::kVertex, "header"));
        EXPECT_STREQ(c.instanceID, source.GetString(GLProgramSource::kVertex, "instanceID"));
        // The fragment header is always left as given.
        EXPECT_STREQ(c.header, source.GetString(GLProgramSource::kFragment, "header"));
    }

    // Vertex-rate data alone has no instance macros.
    auto program = MakeProgram("H\n");
    // The attribute's fourth value is 0 (vertex rate). With no instance-rate data and no
    // instancing by id, there is no instanceID string, and the header gets no extension line even
    // though a suffix is passed.
    auto format = GLTestPrograms::MakeFormat({{"a", 1, 2, 0, false}});
    GLProgramSource source;
    source.Compose(*program, Program::kMaskCount0, format.Get(), false, "*EXT");
    EXPECT_EQ(nullptr, source.GetString(GLProgramSource::kVertex, "instanceID"));
    EXPECT_STREQ("H\n", source.GetString(GLProgramSource::kVertex, "header"));
}

TEST(GLProgramSource, MissingTextsBecomeEmptyStrings)
{
    Program program(nullptr);
    GLProgramSource source;
    // A Program with no texts set.
    source.Compose(program, Program::kMaskCount0, nullptr, false, nullptr);
    for (auto stage : {GLProgramSource::kVertex, GLProgramSource::kFragment})
    {
        for (uint32_t i = 0; i < source.GetCount(stage); ++i)
        {
            // Every string pointer is non-null, so missing texts join as empty strings.
            EXPECT_NE(nullptr, source.GetStrings(stage)[i]);
        }
    }
    EXPECT_STREQ("", source.GetString(GLProgramSource::kVertex, "header"));
}

} // namespace
