// Effects from Lua: parameters by name through the shader data adapter,
// the game's own effects (defineEffect, listEffects, undefineEffect), shell
// transforms compiled by the real GL compiler, and vertex extensions.
//
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Library/ShellTransformSet.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Renderer.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/ShaderResource.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cstring>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Outcome;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;
using Kel::Test::kBlue;
using Kel::Test::kGreen;
using Kel::Test::kRed;

namespace
{

// A game on a 64 x 64 display whose content units are its pixels.
class GraphicsEffects : public ::testing::Test
{
protected:
    // Before each test body runs, d is checked with KEL_REQUIRE_HEADLESS_GAME, so every test below
    // starts from a game that met that requirement.
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    // The display's shader factory is dereferenced as it is returned, so the tests that call
    // Factory() rely on the display holding one.
    Kel::ShaderFactory& Factory() { return *d.Display().GetShaderFactory(); }

    // Positions handed to display.newRect, such as (16, 32), are read back at the same numbers
    // through ReadPixels().At, because the content is 64 by 64 like the display.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

// Parameters belong to the effect that was set: brightness.blurSize reads nil both before and
// after it is written, and the blur's horizontal and vertical passes each keep their own blurSize.
TEST_F(GraphicsEffects, BuiltInEffectParametersAreSetByName)
{
    // The asserts run inside the chunk, so a wrong answer from the adapter makes d.Run fail and
    // stops the test here.
    ASSERT_TRUE(d.Run(R"(
        grey = display.newRect(16, 32, 32, 64); grey.fill = { 64 / 255 }
        grey.fill.effect = 'filter.brightness'
        blurred = display.newRect(48, 32, 32, 64); blurred.fill.effect = 'filter.blurGaussian'
        brightness, blur = grey.fill.effect, blurred.fill.effect
        brightness.intensity = 0.5
        assert(brightness.intensity == 0.5)
        assert(brightness.blurSize == nil, 'a parameter of another effect')
        brightness.blurSize = 3
        assert(brightness.blurSize == nil)
        blur.horizontal.blurSize = 12
        blur.vertical.blurSize = 2
        assert(blur.horizontal.blurSize == 12 and blur.vertical.blurSize == 2)
    )"));
    // Frames are run so that the effect's shader is built and drawn before ReadPixels samples the
    // grey rect's centre.
    d.RunFrames();
    // The kernel brightens the paint's white texel to 1.5, which the grey
    // tint scales: 64 x 1.5.
    EXPECT_TRUE(d.ReadPixels().At(16, 32).Near(Color(96, 96, 96, 255), 2)) << d.ReadPixels().At(16, 32);
}

// A custom effect is named 'filter.custom.tint' when it is used and listed as 'custom.tint'. While
// an object uses it, a second defineEffect with the same name returns false.
TEST_F(GraphicsEffects, AGameEffectIsDefinedUsedListedAndUndefined)
{
    ASSERT_TRUE(d.Run(R"(
        ok = graphics.defineEffect{
            category = 'filter', name = 'tint',
            uniformData = { { name = 'color', type = 'vec4', index = 0, default = { 0, 0, 0, 1 } } },
            fragment = [[
                uniform P_COLOR vec4 u_UserData0;
                P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
                {
                    return vec4( u_UserData0.rgb, 1.0 );
                }
            ]],
        }
        r = display.newRect(32, 32, 64, 64)
        r.fill.effect = 'filter.custom.tint'
        tint = r.fill.effect
    )"));
    EXPECT_EQ("true", d.Eval("ok"));
    EXPECT_EQ("false", d.Eval("graphics.defineEffect{ category = 'filter', name = 'tint', fragment = '' }"))
        << "an effect in use keeps its definition";
    // A two-element colour fills only r and g. The third and fourth components read back as 0, not
    // as the default's 0 and 1.
    ASSERT_TRUE(d.Run(R"(
        tint.color = { 1, 0.5 }
        local c = tint.color
        assert(#c == 4 and c[1] == 1 and c[2] == 0.5 and c[3] == 0 and c[4] == 0, table.concat(c, ','))
    )"));
    d.RunFrames();
    // The kernel returns u_UserData0.rgb with alpha 1, so a colour of {1, 0.5} draws (255, 128,
    // 0). Since 0.5 x 255 is 127.5, the check allows a tolerance of 1.
    EXPECT_TRUE(d.ReadPixels().At(32, 32).Near(Color(255, 128, 0, 255), 1)) << d.ReadPixels().At(32, 32);

    // The chunk is a function body; each use wraps it in (function() ... end)() so that Eval gets
    // a single expression. An unknown category lists nothing, which gives the final 0.
    const char* listed = R"(
        local function has(list, name)
            for _, v in ipairs(list) do if v == name then return true end end
            return false
        end
        return tostring(has(graphics.listEffects('filter'), 'custom.tint')) .. ' ' ..
               tostring(has(graphics.listEffects('filter'), 'brightness')) .. ' ' ..
               tostring(has(graphics.listEffects('generator'), 'custom.tint')) .. ' ' ..
               #graphics.listEffects('nonsense')
    )";
    EXPECT_EQ("true true false 0", d.Eval(("(function() " + std::string(listed) + " end)()").c_str()));
    EXPECT_EQ("true", d.Eval("graphics.undefineEffect('filter.custom.tint')"));
    // Only the first field changes after undefining: custom.tint leaves the list while the rect
    // still draws with it, and the built-in brightness stays.
    EXPECT_EQ("false true false 0", d.Eval(("(function() " + std::string(listed) + " end)()").c_str()));
    EXPECT_EQ("true", d.Eval("graphics.undefineEffect('filter.custom.tint')")) << "the definition stays";
    EXPECT_EQ("false", d.Eval("graphics.undefineEffect('filter.brightness')")) << "built-in effects stay";
}

// Each column is a red rect 16 wide, centred at x = 8, 24 and 40. The pixel read at each centre
// shows which kernel that rect's shader was built from.
TEST_F(GraphicsEffects, AnUndefinedEffectIsBuiltAgainAtItsNextUseOrFromANewDefinition)
{
    // Red rectangles in three columns; the kernels paint blue, then green.
    ASSERT_TRUE(d.Run(R"(
        function kernel(rgb)
            return 'P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return vec4( ' .. rgb .. ', 1.0 ); }'
        end
        function column(x)
            local r = display.newRect(x, 32, 16, 64)
            r:setFillColor(1, 0, 0)
            r.fill.effect = 'filter.custom.swap'
            return r
        end
        defined = graphics.defineEffect{ category = 'filter', name = 'swap', fragment = kernel('0.0, 0.0, 1.0') }
        first = column(8)
    )"));
    EXPECT_EQ("true", d.Eval("defined"));
    d.RunFrames();
    EXPECT_TRUE(d.ReadPixels().At(8, 32).Near(kBlue, 1)) << d.ReadPixels().At(8, 32);

    // The next use after the undefinition builds the stored definition again.
    EXPECT_EQ("true", d.Eval("graphics.undefineEffect('filter.custom.swap')"));
    ASSERT_TRUE(d.Run("second = column(24)"));
    // A non-nil effect shows that setting the undefined name rebuilt it from the stored definition
    // instead of failing.
    EXPECT_EQ("true", d.Eval("second.fill.effect ~= nil"));
    d.RunFrames();
    EXPECT_TRUE(d.ReadPixels().At(24, 32).Near(kBlue, 1)) << d.ReadPixels().At(24, 32);

    // Built again, it is in use: a new definition waits for the next
    // undefinition, then replaces the stored one.
    const char* green =
        "graphics.defineEffect{ category = 'filter', name = 'swap', fragment = kernel('0.0, 1.0, 0.0') }";
    EXPECT_EQ("false", d.Eval(green));
    EXPECT_EQ("true", d.Eval("graphics.undefineEffect('filter.custom.swap')"));
    EXPECT_EQ("true", d.Eval(green));
    ASSERT_TRUE(d.Run("third = column(40)"));
    d.RunFrames();
    // One ReadPixels result serves all three checks, so every column is judged from the same
    // frame.
    const Pixels pixels = d.ReadPixels();
    EXPECT_TRUE(pixels.At(40, 32).Near(kGreen, 1)) << pixels.At(40, 32);
    // The shaders made before keep drawing the effect they were made with.
    EXPECT_TRUE(pixels.At(8, 32).Near(kBlue, 1)) << pixels.At(8, 32);
    EXPECT_TRUE(pixels.At(24, 32).Near(kBlue, 1)) << pixels.At(24, 32);
}

// A plugin data type whose reads fail with a message.
int FailingIndex(const char* name)
{
    // Only the name "boom" maps to index 0 and every other name gets -1, so only plugged.boom
    // reaches getData and setData.
    return 0 == strcmp(name, "boom") ? 0 : -1;
}

// The message is pushed, *error is set and 1 is returned. The test expects that message in a
// warning and exactly one nil in the read's place.
int FailingGet(lua_State* L, int, void*, int* error)
{
    lua_pushstring(L, "the plugin broke");
    *error = 1;
    return 1;
}

// Two values are pushed with the integer 7 on top. The expected log line, "Error in 'setData()'"
// with nothing after it, shows that a non-string on top adds no text.
int FailingSet(lua_State* L, int, int, void*, int*, int* error)
{
    lua_pushstring(L, "no writes");
    lua_pushinteger(L, 7);
    *error = 1;
    return 1;
}

TEST_F(GraphicsEffects, PluginDataTypeFailuresWarnAndLeaveTheStackAlone)
{
    // Zero-initialising the record leaves every field that is not assigned below at zero, and size
    // tells the factory how large the record is.
    ZolvinEffectDataType record = {};
    record.size = sizeof(record);
    record.dataIndex = &FailingIndex;
    record.getData = &FailingGet;
    record.setData = &FailingSet;
    // The type is registered under "failing" before the chunk names it as the effect's dataType.
    ASSERT_TRUE(Factory().RegisterDataType("failing", &record));
    ASSERT_TRUE(d.Run(R"(
        assert(graphics.defineEffect{ category = 'filter', name = 'plugged', dataType = 'failing',
            fragment = 'P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return vec4( 1.0 ); }' })
        r = display.newRect(32, 32, 8, 8)
        r.fill.effect = 'filter.custom.plugged'
        plugged = r.fill.effect
    )"));
    // select counts its arguments. A count of 3 means the failed read left exactly one value
    // between 1 and 2, neither dropping it nor adding extras.
    const Outcome read = d.TryExpression("select('#', 1, plugged.boom, 2)");
    EXPECT_EQ("3", read.value) << "the read gives one nil; " << read.error;
    EXPECT_NE(std::string::npos, read.log.find("WARNING: ")) << read.log;
    EXPECT_NE(std::string::npos, read.log.find("Error in 'getData()': the plugin broke\n")) << read.log;
    // A value of 2 shows that the failed write raised no error and that the function still
    // returned its own count.
    const Outcome write = d.TryExpression("(function() plugged.boom = 5; return select('#', 1, 2) end)()");
    EXPECT_EQ("2", write.value) << write.error;
    EXPECT_NE(std::string::npos, write.log.find("Error in 'setData()'\n")) << "no text on top: " << write.log;
}

// A bare Lua state is used here, with no game. The set is read straight from a definition table
// and then driven through Rewrite and FillRecord.
TEST(ShellTransformRules, InsertsByPriorityAndRunawayReplacementsEndInAnErrorLine)
{
    lua_State* L = luaL_newstate();
    // 'C' is a plain string with priority 0, the integer key 7 and 'D' (which has no value) are
    // skipped, and 'other' is not a table, so it yields no entry.
    ASSERT_EQ(0, luaL_dostring(L, R"(return {
        name = 'rules',
        fragmentSource = {
            findAndInsertAfter = {
                ['A'] = { value = '5', priority = 5 },
                ['B'] = { value = '-1', priority = -1 },
                ['C'] = '0',
                [7] = 'skipped: not a string key',
                ['D'] = { priority = 1 },
            },
            findAndReplace = { ['x'] = 'y' },
        },
        header = { findAndReplace = { ['grow'] = '!grow' } },
        vertexSource = { findAndReplace = { ['same'] = 'same' } },
        other = 'not a table',
    })"));
    // The definition table stays at index 1, below whatever PushNew pushes, which is why
    // ReadDefinition is given index 1.
    Kel::ShellTransformSet* set = Kel::ShellTransformSet::PushNew(L);
    set->ReadDefinition(L, 1);
    // The three entries are fragmentSource, header and vertexSource.
    ASSERT_EQ(3u, set->GetEntries().size());
    for (const Kel::ShellTransformSet::Entry& entry : set->GetEntries())
    {
        if (entry.part == "fragmentSource")
        {
            // The inserts are sorted by rising priority, B (-1), C (0) then A (5), and D's missing
            // value leaves three instead of four.
            ASSERT_EQ(3u, entry.inserts.size());
            EXPECT_EQ("-1 0 5", entry.inserts[0].value + " " + entry.inserts[1].value + " " + entry.inserts[2].value);
        }
    }
    // Inserting after the first occurrence only; a rule without a value
    // is skipped.
    EXPECT_EQ("A5 B-1 C0 y y", set->Rewrite("fragmentSource", "A B C x x"));
    // A part that has no entry returns its text unchanged.
    EXPECT_EQ("untouched", set->Rewrite("mask", "untouched"));

    // Each replacement brings the find text back further on: 99 go in, the
    // 100th puts in the error line.
    EXPECT_EQ(std::string(99, '!') + "\n#error Too many loops\n", set->Rewrite("header", "grow"));
    // A rule that keeps matching at one place stops on its tenth time there.
    EXPECT_EQ("\n#error Too many loops\n", set->Rewrite("vertexSource", "same"));

    // FillRecord sets the record's size and work space, and points userData back at the set.
    ZolvinShellTransform record;
    set->FillRecord(record);
    EXPECT_EQ(48u, record.size);
    // The expected work space is written as eight for each of the three entries counted above,
    // plus sixteen.
    EXPECT_EQ(8u * 3 + 16, record.workSpaceSize);
    EXPECT_EQ(set, record.userData);
    lua_close(L);
}

// 'blue' replaces the fragment's output line with constant blue, while 'runaway' puts its own find
// text back into each replacement and so loops into the error line. 'bare' with no parts is
// accepted, and 'taken' repeats the name 'blue' and is refused.
TEST_F(GraphicsEffects, ShellTransformsRewriteTheRealShellsBeforeTheyCompile)
{
    ASSERT_TRUE(d.Run(R"(
        display.setDefault('isShaderCompilerVerbose', true)
        blue = graphics.defineShellTransform{
            name = 'blue',
            fragmentSource = {
                findAndReplace = { ['gl_FragColor = result;'] = 'gl_FragColor = vec4( 0.0, 0.0, 1.0, 1.0 );' },
            },
        }
        runaway = graphics.defineShellTransform{
            name = 'runaway',
            fragmentSource = { findAndReplace = { ['gl_FragColor'] = 'gl_FragColor = gl_FragColor' } },
        }
        bare = graphics.defineShellTransform{ name = 'bare' }
        taken = graphics.defineShellTransform{ name = 'blue' }
        local red = 'P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return vec4( 1.0, 0.0, 0.0, 1.0 ); }'
        assert(graphics.defineEffect{ category = 'filter', name = 'blue', shellTransform = 'blue', fragment = red })
        assert(graphics.defineEffect{ category = 'filter', name = 'runaway', shellTransform = 'runaway', fragment = red })
        left = display.newRect(16, 32, 32, 64); left.fill.effect = 'filter.custom.blue'
        right = display.newRect(48, 32, 32, 64); right.fill.effect = 'filter.custom.runaway'
    )"));
    EXPECT_EQ("true true true false", d.Eval("tostring(blue) .. ' ' .. tostring(runaway) .. ' ' .. tostring(bare) "
                                             ".. ' ' .. tostring(taken)"));
    // With the verbose compiler setting on, the compile failure of the runaway shell is printed,
    // so stdout is captured across the frames that build it.
    testing::internal::CaptureStdout();
    d.RunFrames();
    const std::string log = testing::internal::GetCapturedStdout();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kBlue, px.At(16, 32)) << "the kernel's red never reaches the screen";
    // The right rect is only checked not to be red, because the shell that failed to compile draws
    // nothing this test relies on.
    EXPECT_NE(kRed, px.At(48, 32));
    EXPECT_NE(std::string::npos, log.find("Too many loops")) << log;
}

TEST_F(GraphicsEffects, ArgumentsOfTheRendererExtensionFunctions)
{
    Kel::VertexAttributeSupport support = {};
    d.Display().GetRenderer()->GetVertexAttributes(support);
    // At least three attributes are needed, because the window cases pair windowSize max - 2 or
    // max - 1 with two further attributes.
    ASSERT_GE(support.maxCount, 3);
    ASSERT_TRUE(support.hasInstancing) << "Mesa offers instancing";
    // maxCount is published as the global max, so the definition strings below can compute their
    // window sizes from it.
    lua_pushinteger(d.L(), support.maxCount);
    lua_setglobal(d.L(), "max");
    struct Case
    {
        const char* definition;
        const char* result; // "true", "false", or "" when it raises
        const char* error;
    } cases[] = {
        {"{ name = 'plain', { name = 'tint', type = 'float', componentCount = 4 } }", "true", ""},
        {"{ name = 'plain', { name = 'tint', type = 'float' } }", "false", ""},
        {"{ name = 'bytes', { name = 'a', type = 'byte', normalized = true, componentCount = 4 }, "
         "{ name = 'b', type = 'float', instanced = true } }", "true", ""},
        {"{ name = 'window', { name = 'w', type = 'float', windowSize = max - 2 }, { name = 'x', type = 'float' }, "
         "{ name = 'y', type = 'float', windowSize = 1 } }", "true", ""},
        {"{ name = 'tooMany', { name = 'w', type = 'float', windowSize = max - 1 }, { name = 'x', type = 'float' }, "
         "{ name = 'y', type = 'float', windowSize = 1 } }", "false", ""},
        {"{ name = 'five', { name = 'a', type = 'float', componentCount = 5 } }", "false", ""},
        {"{ name = 'zero', { name = 'a', type = 'float', componentCount = 0 } }", "false", ""},
        {"{ name = 'negative', { name = 'a', type = 'float', windowSize = -1 } }", "false", ""},
        {"{ name = 'replicate', { name = 'a', type = 'float', instancesToReplicate = -2 } }", "false", ""},
        {"{ name = 'empty' }", "false", ""},
        {"{ { name = 'a', type = 'float' } }", "false", ""},
        {"'not a table'", "false", ""},
        {"{ name = 'badType', { name = 'a', type = 'double' } }", "", "invalid option 'double'"},
        {"{ name = 'noName', { type = 'float' } }", "", "bad 'name' of vertex attribute 1"},
        {"{ name = 'notTable', { name = 'a', type = 'float' }, 5 }", "", "bad vertex attribute 2"},
        {"{ name = 'earlyFalse', { name = 'a', type = 'float', componentCount = 9 }, 5 }", "false", ""},
    };
    // 'window' is accepted with max - 2, and 'tooMany' is the same definition with max - 1 and is
    // refused. The second 'plain' reuses the name the first case defined and gives false.
    // 'earlyFalse' returns false at its first attribute, before the non-table 5 could raise.
    for (const Case& c : cases)
    {
        const Outcome outcome = d.TryExpression(std::string("graphics.defineVertexExtension(") + c.definition + ")");
        // An empty expected result marks a case that raises, and then only a substring of the
        // error text is checked.
        if (*c.result)
        {
            EXPECT_EQ(c.result, outcome.value) << c.definition << ": " << outcome.error << outcome.log;
        }
        else
        {
            EXPECT_NE(std::string::npos, outcome.error.find(c.error)) << c.definition << " gave " << outcome.error;
        }
    }
    // The lookup finds the extension that the first 'plain' case defined.
    EXPECT_NE(nullptr, Factory().FindVertexExtension("plain").Get());

    struct Other
    {
        const char* call;
        const char* value; // tostring of the result
        const char* log;   // part of the log, "" for none
    } others[] = {
        {"graphics.defineEffect(5)", "false", "ERROR: Could not create custom effect. The definition is not a table"},
        {"graphics.defineEffect({ name = 'x' })", "false", "The 'category' property is missing"},
        {"graphics.undefineEffect('nothing')", "false", "Could not undefine custom effect (nothing): bad category"},
        {"graphics.undefineEffect(nil)", "false", "name is not a string"},
        {"type(graphics.listEffects())", "table", ""},
        {"#graphics.listEffects('composite') > 0", "true", ""},
        {"graphics.defineShellTransform(5)", "false", ""},
        {"graphics.defineShellTransform({ fragmentSource = {} })", "false", ""},
        {"graphics.defineShellTransform({ name = 7 })", "false", ""},
        {"graphics.defineShellTransform({ name = 'skips', [1] = {}, x = 'y', y = { findAndReplace = 3 } })", "true", ""},
    };
    for (const Other& c : others)
    {
        // Wrapping each call in tostring makes booleans and type names comparable as strings.
        const Outcome outcome = d.TryExpression(std::string("tostring(") + c.call + ")");
        EXPECT_EQ(c.value, outcome.value) << c.call << ": " << outcome.error;
        // find("") returns 0, so the entries with an empty log always pass this check, whatever
        // was logged.
        EXPECT_NE(std::string::npos, outcome.log.find(c.log)) << c.call << " logged " << outcome.log;
    }
}

} // namespace
