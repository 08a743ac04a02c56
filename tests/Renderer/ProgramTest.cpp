/*
 * Exercises three things: Program's storage of shader source strings, ProgramHeader's per-language
 * preamble text and precision table, and ProgramFactory's joining of shell and kernel text. The
 * Program checks cover line counting and the copying and release of sources. The ProgramHeader
 * checks cover the header written for each language, truncation into short buffers, and which
 * precision changes are accepted. The ProgramFactory checks cover shells set once, either passed
 * directly or read from files, and the error logged when a shell file cannot be read. WriteFile
 * creates those files under the build directory, and the last test removes them.
 */
#include "Renderer/Program.h"
#include "Renderer/ProgramFactory.h"
#include "Renderer/ProgramHeader.h"

#include "Core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace Kel;

namespace {

TEST(Program, SourcesAndLineCounts)
{
    // CountLines counts newline characters, so text after the last newline adds nothing: "a\nb\nc"
    // gives 2, "abc" gives 0.
    EXPECT_EQ(2u, Program::CountLines("a\nb\nc"));
    EXPECT_EQ(2u, Program::CountLines("a\n\n"));
    EXPECT_EQ(0u, Program::CountLines("abc"));
    EXPECT_EQ(0u, Program::CountLines(nullptr));

    Program program(nullptr);
    EXPECT_EQ(CPUResource::kProgram, program.GetType());
    EXPECT_EQ(nullptr, program.GetVertexShaderSource());
    EXPECT_EQ(0u, program.GetVertexKernelLine());
    EXPECT_FALSE(program.IsCompilerVerbose());

    std::string text = "void main() {}";
    program.SetVertexShaderSource(text.c_str());
    // Changing the caller's string must not reach the stored text. A null source leaves the
    // previous text in place.
    text[0] = 'X'; // the program keeps its own copy
    program.SetVertexShaderSource(nullptr);
    EXPECT_STREQ("void main() {}", program.GetVertexShaderSource());
    // Passing back the program's own pointer must still leave the text intact.
    program.SetVertexShaderSource(program.GetVertexShaderSource()); // its own text
    EXPECT_STREQ("void main() {}", program.GetVertexShaderSource());
    program.SetHeaderSource("#define X 1\n");
    // Deallocate releases both the vertex and the header source.
    program.Deallocate();
    EXPECT_EQ(nullptr, program.GetVertexShaderSource());
    EXPECT_EQ(nullptr, program.GetHeaderSource());

    // kWireframe is the last of the five versions.
    EXPECT_EQ(5, Program::kNumVersions);
    EXPECT_EQ(4, Program::kWireframe);
}

TEST(ProgramHeader, HeadersPerLanguage)
{
    ProgramHeader header;
    char buffer[256];
    // The ES header has no version line; it only defines the precision macros between blank lines.
    header.CopyHeaderSource(Program::kOpenGLES, buffer, sizeof(buffer));
    EXPECT_STREQ(
        "\n#define P_DEFAULT\thighp\n#define P_RANDOM\thighp\n#define P_POSITION\tmediump\n"
        "#define P_NORMAL\tmediump\n#define P_UV\t\tmediump\n#define P_COLOR\tlowp\n\n",
        buffer);

    // A 16-byte buffer holds 15 characters plus the terminator: "#version 450" (12), two newlines
    // and "#".
    header.CopyHeaderSource(Program::kGLSL450, buffer, 16);
    EXPECT_STREQ("#version 450\n\n#", buffer);
    header.CopyHeaderSource(Program::kGLSL110, buffer, sizeof(buffer));
    // GLSL 110 defines lowp and P_COLOR as empty, so precision qualifiers vanish from its shaders.
    EXPECT_EQ(0, std::string(buffer).find("#version 110\n\n#define lowp\n"));
    EXPECT_NE(std::string::npos, std::string(buffer).find("#define P_COLOR\n\n"));

    buffer[0] = 'z';
    // A zero size or a null buffer writes nothing.
    header.CopyHeaderSource(Program::kGLSL450, buffer, 0);
    header.CopyHeaderSource(Program::kGLSL450, nullptr, 16);
    EXPECT_EQ('z', buffer[0]);

    // HeaderForLanguage reuses one buffer.
    const char* first = Program::HeaderForLanguage(Program::kGLSL450, header);
    // Both calls return the same static buffer, so first now holds the ES text; copy a result
    // before the next call.
    const char* second = Program::HeaderForLanguage(Program::kOpenGLES, header);
    EXPECT_EQ(first, second);
    EXPECT_EQ('\n', second[0]);
}

TEST(ProgramHeader, PrecisionsChangeOnlyForNamedTypesAndPrecisions)
{
    EXPECT_EQ(ProgramHeader::P_UV, ProgramHeader::TypeForString("P_UV"));
    // Type names match case-sensitively.
    EXPECT_EQ(ProgramHeader::kUnknownType, ProgramHeader::TypeForString("P_uv"));
    EXPECT_EQ(ProgramHeader::kUnknownType, ProgramHeader::TypeForString(nullptr));
    EXPECT_EQ(ProgramHeader::kHighPrecision, ProgramHeader::PrecisionForString("highp"));
    EXPECT_EQ(ProgramHeader::kUnknownPrecision, ProgramHeader::PrecisionForString(nullptr));
    EXPECT_STREQ("mediump", ProgramHeader::StringForPrecision(ProgramHeader::kMediumPrecision));
    // An out-of-range precision has no string.
    EXPECT_EQ(nullptr, ProgramHeader::StringForPrecision((ProgramHeader::Precision)3));

    ProgramHeader header;
    // An unknown precision, type index 6, an unknown type and precision 7 are each ignored, so
    // P_COLOR keeps its low default.
    header.SetPrecision(ProgramHeader::P_COLOR, ProgramHeader::kUnknownPrecision);
    header.SetPrecision((ProgramHeader::Type)6, ProgramHeader::kHighPrecision);
    header.SetPrecision(ProgramHeader::kUnknownType, ProgramHeader::kHighPrecision);
    header.SetPrecision(ProgramHeader::P_COLOR, (ProgramHeader::Precision)7);
    EXPECT_EQ(ProgramHeader::kLowPrecision, header.GetPrecision(ProgramHeader::P_COLOR));

    // The all-types form ignores an unknown precision too.
    header.SetPrecision(ProgramHeader::kUnknownPrecision);
    EXPECT_EQ(ProgramHeader::kHighPrecision, header.GetPrecision(ProgramHeader::P_DEFAULT));
    // Setting medium for every type removes every highp and lowp from the ES header.
    header.SetPrecision(ProgramHeader::kMediumPrecision);
    char buffer[256];
    header.CopyHeaderSource(Program::kOpenGLES, buffer, sizeof(buffer));
    EXPECT_EQ(std::string::npos, std::string(buffer).find("highp"));
    EXPECT_EQ(std::string::npos, std::string(buffer).find("lowp"));

    // A per-type set afterwards changes only that type.
    header.SetPrecision(ProgramHeader::P_RANDOM, ProgramHeader::kLowPrecision);
    EXPECT_EQ(ProgramHeader::kLowPrecision, header.GetPrecision(ProgramHeader::P_RANDOM));
    EXPECT_EQ(ProgramHeader::kMediumPrecision, header.GetPrecision(ProgramHeader::P_DEFAULT));
}

// Writes text to a file under KEL_BINARY_DIR and returns its path, for the shell-file tests.
std::string WriteFile(const char* name, const char* text)
{
    std::string path = std::string(KEL_BINARY_DIR) + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fputs(text, f);
    fclose(f);
    return path;
}

TEST(ProgramFactory, ShellThenKernelWithNothingBetween)
{
    ProgramFactory factory;
    ASSERT_TRUE(factory.Initialize("vs\n", "fs\n"));
    // Shells are set once; a second Initialize fails and the first shells stay.
    EXPECT_FALSE(factory.Initialize("other", "other"));
    EXPECT_STREQ("vs\n", factory.GetVertexShell());

    std::unique_ptr<Program> program(factory.Create("vk", "fk"));
    // Shell and kernel are concatenated directly, with no header or separator between them.
    EXPECT_STREQ("vs\nvk", program->GetVertexShaderSource());
    EXPECT_STREQ("fs\nfk", program->GetFragmentShaderSource());
    EXPECT_EQ(nullptr, program->GetHeaderSource());
    EXPECT_EQ(nullptr, program->GetAllocator());
    EXPECT_EQ(0u, program->GetVertexKernelLine());

    // Files are read only while the shells are not both set.
    std::unique_ptr<Program> ignoresFiles(
        factory.Create("a", "/nonexistent/v", "b", "/nonexistent/f"));
    ASSERT_TRUE(ignoresFiles);
    EXPECT_STREQ("vs\na", ignoresFiles->GetVertexShaderSource());
}

TEST(ProgramFactory, ShellsFromFiles)
{
    std::string vertexPath = WriteFile("program_factory_vertex.shell", "vertex shell\n");
    std::string fragmentPath = WriteFile("program_factory_fragment.shell", "");

    // Logging goes to stdout so CaptureStdout can check the error line.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    ProgramFactory missing;
    testing::internal::CaptureStdout();
    // The vertex file reads, but the missing fragment shell makes Create fail.
    EXPECT_EQ(nullptr, missing.Create("a", vertexPath.c_str(), "b", "/nonexistent/shell"));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find(
                  "ERROR: Could not read the shader shell '/nonexistent/shell'"));
    // A failed Create keeps neither shell, not even the one that was read.
    EXPECT_EQ(nullptr, missing.GetVertexShell());

    ProgramFactory factory;
    std::unique_ptr<Program> program(
        factory.Create("vk", vertexPath.c_str(), "fk", fragmentPath.c_str()));
    // An empty fragment file gives an empty shell, so the fragment source is the kernel alone.
    ASSERT_TRUE(program);
    EXPECT_STREQ("vertex shell\nvk", program->GetVertexShaderSource());
    EXPECT_STREQ("fk", program->GetFragmentShaderSource());
    // Reading shells from files initialises the factory, so Initialize now fails.
    EXPECT_FALSE(factory.Initialize("x", "y"));

    remove(vertexPath.c_str());
    remove(fragmentPath.c_str());
}

} // namespace
