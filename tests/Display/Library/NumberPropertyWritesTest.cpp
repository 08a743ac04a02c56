// A game writes a value that is no number to a number property of a display
// object, as in `root.x = options.x` with no options.x: the property reads
// the value as Lua's plain conversion does, so nil, a table, a boolean and a
// string that is no numeral all read as 0 and say nothing, and "12" reads
// 12. NaN and infinities are still refused with the warning and leave the
// property as it was (alpha, a level, clamps an infinity as it always has).
// One game in the zolvin player writes each value to each property and
// prints what the property reads before and after; each write runs as its
// own chunk, so the log lines it causes carry its name.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Kel::Test::CaseAnswer;
using Kel::Test::GameFolder;
using Kel::Test::RunZolvin;

namespace {

const char kSetup[] = R"(
r = display.newRect(10, 10, 10, 10)
masked = display.newRect(20, 20, 10, 10)
masked:setMask(graphics.newMask("mask.png"))
l = display.newLine(0, 0, 10, 10)
tx = display.newText("a", 10, 10)
sheet = graphics.newImageSheet("sheet.png", { width = 4, height = 4, numFrames = 4 })
sp = display.newSprite(sheet, { start = 1, count = 4 })
em = display.newEmitter({ textureFileName = "sheet.png", maxParticles = 4, particleLifespan = 1 })
)";

struct Property
{
    const char* object;
    const char* key;
    const char* initial;  // written before each case
    bool infinityClamps; // a level: 1/0 is brought to its top, silently
};

const Property kProperties[] = {
    { "r", "x", "5", false },
    { "r", "y", "5", false },
    { "r", "alpha", "0.5", true },
    { "r", "rotation", "30", false },
    { "r", "xScale", "2", false },
    { "r", "yScale", "2", false },
    { "r", "width", "20", false },
    { "r", "height", "20", false },
    { "r", "strokeWidth", "4", false },
    { "r", "innerStrokeWidth", "2", false },
    { "masked", "maskX", "3", false },
    { "masked", "maskScaleY", "2", false },
    { "masked", "maskRotation", "30", false },
    { "l", "strokeWidth", "3", false },
    { "l", "width", "3", false },
    { "tx", "size", "20", false },
    { "sp", "timeScale", "2", false },
    { "em", "rotationStart", "45", false },
    { "em", "rotationEnd", "90", false },
    { "em", "speed", "30", false },
    { "em", "particleLifespan", "2", false },
};

// The values written; the last two are the numbers the others must act as.
enum Value { kNil, kTable, kTrue, kWord, kNumeral, kNaN, kInfinity, kZero, kTwelve, kValueCount };
const char* const kValueLua[kValueCount] = { "nil", "{}", "true", "'abc'", "'12'", "0/0", "1/0", "0", "12" };

int CaseOf(size_t property, int value)
{
    return int(property) * kValueCount + value + 1;
}

// The chunk name of a case's write: its log lines hold " <name>:1: ".
std::string ChunkOf(int i)
{
    return "w" + std::to_string(i);
}

std::string MainLua()
{
    std::ostringstream main;
    main << kSetup << Kel::Test::kCaseRunnerLua;
    for (size_t p = 0; p < sizeof(kProperties) / sizeof(kProperties[0]); ++p)
    {
        const Property& property = kProperties[p];
        for (int v = 0; v < kValueCount; ++v)
        {
            const int i = CaseOf(p, v);
            main << property.object << "." << property.key << " = " << property.initial << "\n"
                 << "do local before = " << property.object << "." << property.key << "\n"
                 << "local ok, e = pcall(assert(loadstring(\"" << property.object << "." << property.key << " = "
                 << kValueLua[v] << "\", \"=" << ChunkOf(i) << "\")))\n"
                 << "answer(" << i << ", ok and 'ok' or e, before, " << property.object << "." << property.key
                 << ") end\n";
        }
    }
    main << "print('CASES DONE')\n";
    return main.str();
}

// The log lines a case's write caused, from their "WARNING: " or "ERROR: "
// on, without its chunk name.
std::vector<std::string> LinesOf(const std::string& output, int i)
{
    const std::string mark = " " + ChunkOf(i) + ":1: ";
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        const size_t at = line.find(mark);
        if (std::string::npos != at)
        {
            const size_t warning = line.rfind("WARNING: ", at);
            const size_t error = line.rfind("ERROR: ", at);
            const size_t from = std::string::npos != warning ? warning : (std::string::npos != error ? error : 0);
            lines.push_back(line.substr(from, at + 1 - from) + line.substr(at + mark.size()));
        }
    }
    return lines;
}

// "ok <before> <after>" split into its words.
std::vector<std::string> Words(const std::string& answer)
{
    std::vector<std::string> words;
    std::istringstream in(answer);
    for (std::string word; in >> word;)
    {
        words.push_back(word);
    }
    return words;
}

TEST(NumberPropertyWrites, ANonNumberReadsAsZeroAndNaNOrInfinityIsRefused)
{
    GameFolder game;
    game.WritePNG("sheet.png", 16, 4, 0xC86432FFu);
    game.WritePNG("mask.png", 16, 16, 0xFFFFFFFFu);
    game.Write("config.lua", "application = { content = { width = 64, height = 64 } }\n");
    game.Write("main.lua", MainLua());

    const Kel::Test::RunResult run = RunZolvin("--headless --frames 2 '" + game.Path() + "'");
    EXPECT_EQ(0, run.status) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("CASES DONE")) << run.output;

    for (size_t p = 0; p < sizeof(kProperties) / sizeof(kProperties[0]); ++p)
    {
        const Property& property = kProperties[p];
        std::vector<std::string> answers[kValueCount];
        std::vector<std::string> lines[kValueCount];
        for (int v = 0; v < kValueCount; ++v)
        {
            answers[v] = Words(CaseAnswer(run.output, CaseOf(p, v)));
            lines[v] = LinesOf(run.output, CaseOf(p, v));
            ASSERT_EQ(3u, answers[v].size()) << property.object << "." << property.key << " = " << kValueLua[v];
            EXPECT_EQ("ok", answers[v][0]) << property.object << "." << property.key << " = " << kValueLua[v];
        }
        for (int v = 0; v < kValueCount; ++v)
        {
            SCOPED_TRACE(std::string(property.object) + "." + property.key + " = " + kValueLua[v]);
            const std::string& before = answers[v][1];
            const std::string& after = answers[v][2];
            switch (v)
            {
                case kNil:
                case kTable:
                case kTrue:
                case kWord:
                    // Exactly what writing 0 does, lines included (a sprite's
                    // time scale warns that 0 is below its least).
                    EXPECT_EQ(answers[kZero][2], after);
                    EXPECT_EQ(lines[kZero], lines[v]);
                    break;
                case kNumeral:
                    EXPECT_EQ(answers[kTwelve][2], after);
                    EXPECT_EQ(lines[kTwelve], lines[v]);
                    break;
                case kNaN:
                    EXPECT_EQ(before, after);
                    EXPECT_EQ(std::vector<std::string>{ std::string("WARNING: property '") + property.key
                                                        + "' left unchanged: finite number expected, got nan" },
                              lines[v]);
                    break;
                case kInfinity:
                    if (property.infinityClamps)
                    {
                        EXPECT_EQ("1", after);
                        EXPECT_TRUE(lines[v].empty());
                    }
                    else
                    {
                        EXPECT_EQ(before, after);
                        EXPECT_EQ(std::vector<std::string>{ std::string("WARNING: property '") + property.key
                                                            + "' left unchanged: finite number expected, got inf" },
                                  lines[v]);
                    }
                    break;
                default:
                    break;
            }
        }
    }
    // The properties games were found writing nil to read 0 for it. A
    // scale of 0 is not taken by an object (it keeps its scale), so nil
    // written to xScale or yScale does what 0 does, as the table checks.
    for (size_t p = 0; p < sizeof(kProperties) / sizeof(kProperties[0]); ++p)
    {
        const std::string key = kProperties[p].key;
        if ("x" == key || "rotationStart" == key || "rotationEnd" == key)
        {
            SCOPED_TRACE(key);
            EXPECT_EQ("0", Words(CaseAnswer(run.output, CaseOf(p, kNil))).back());
            EXPECT_TRUE(LinesOf(run.output, CaseOf(p, kNil)).empty());
            EXPECT_EQ("12", Words(CaseAnswer(run.output, CaseOf(p, kNumeral))).back());
        }
    }
}

} // namespace
