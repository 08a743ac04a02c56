// display.setDefault("isShaderCompilerVerbose", true) in a game's main.lua,
// as the engine's own error line advises: effects built after it report
// their kernels' compile errors in full (the compiler's lines, and where
// the kernel starts so that its own line numbers can be read), while those
// built before it, or in a game that never sets it, only get the advice.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

using Kel::Test::HeadlessGame;
using Kel::Test::LogCapture;
using Kel::Test::PixelContent;

namespace
{

// A game effect whose fragment kernel names something undeclared on its
// third line, put on a rect.
std::string BrokenEffect(const std::string& name)
{
    return "graphics.defineEffect({ category = 'filter', name = '" + name + "', fragment = [[\n"
           "P_COLOR vec4 FragmentKernel( P_UV vec2 uv )\n"
           "{\n"
           "    return " + name + "Missing;\n"
           "}\n"
           "]] })\n"
           "display.newRect(32, 32, 16, 16).fill.effect = 'filter.custom." + name + "'\n";
}

const char kAdvice[] = "display.setDefault( 'isShaderCompilerVerbose', true )";
const char kVerbose[] = "ERROR: An error occurred in the fragment kernel.";

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

std::string RunGame(const std::string& mainLua)
{
    LogCapture log;
    HeadlessGame d(64, 64, PixelContent(64, 64), mainLua);
    if (!d.IsValid())
    {
        ADD_FAILURE() << d.Error();
        return "";
    }
    d.RunFrames(2);
    return log.Take();
}

TEST(ShaderCompilerVerbose, EffectsBuiltAfterTheSettingReportTheirErrorsInFull)
{
    struct Case
    {
        const char* what;
        std::string mainLua;
        int advice;     // lines advising the setting
        bool quietShown; // the compiler's words on "quiet"'s kernel appear
        bool loudShown;  // and on "loud"'s
    } cases[] = {
        {"set at the top of main.lua",
         "display.setDefault('isShaderCompilerVerbose', true)\n" + BrokenEffect("loud"), 0, false, true},
        {"never set", BrokenEffect("quiet"), 1, false, false},
        {"set between two effects",
         BrokenEffect("quiet") + "display.setDefault('isShaderCompilerVerbose', true)\n" + BrokenEffect("loud"), 1,
         false, true},
        {"set, then cleared",
         "display.setDefault('isShaderCompilerVerbose', true)\n" + BrokenEffect("loud") +
             "display.setDefault('isShaderCompilerVerbose', false)\n" + BrokenEffect("quiet"),
         1, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string log = RunGame(c.mainLua);
        EXPECT_EQ(c.advice, Count(log, kAdvice)) << log;
        EXPECT_EQ(c.loudShown ? 1 : 0, Count(log, kVerbose)) << log;
        EXPECT_EQ(c.quietShown, Kel::Test::Contains(log, "quietMissing")) << log;
        EXPECT_EQ(c.loudShown, Kel::Test::Contains(log, "loudMissing")) << log;
        if (!c.loudShown)
        {
            continue;
        }
        // The compiler's line of the error, less the line where the kernel
        // starts, is the error's line in the kernel.
        std::smatch error, start;
        ASSERT_TRUE(std::regex_search(log, error, std::regex("0:([0-9]+)\\([0-9]+\\): error: [^\n]*loudMissing")))
            << log;
        ASSERT_TRUE(std::regex_search(log, start, std::regex("Kernel starts at line number \\(([0-9]+)\\)"))) << log;
        EXPECT_EQ(3, std::atoi(error[1].str().c_str()) - std::atoi(start[1].str().c_str())) << log;
    }
}

} // namespace
