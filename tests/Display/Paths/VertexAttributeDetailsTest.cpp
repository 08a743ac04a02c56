// What a game reads of its custom vertex attributes with
// getAttributeDetails, in the player: the type an attribute is stored as
// ("byte" for bytes, normalized or not; "float" for floats), its component
// count, and `normalized` only where the definition asked for it.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::CaseAnswer;
using Kel::Test::GameFolder;
using Kel::Test::RunZolvin;

namespace {

struct Case
{
    const char* definition; // the attribute's fields after its name
    const char* answer;     // type, components, normalized
};

const Case kCases[] = {
    {"type = 'byte', normalized = true, componentCount = 4", "byte 4 true"},
    {"type = 'byte', normalized = true, componentCount = 1", "byte 1 true"},
    {"type = 'byte', componentCount = 3", "byte 3 nil"},
    {"type = 'byte', normalized = false, componentCount = 2", "byte 2 nil"},
    {"type = 'float', componentCount = 2", "float 2 nil"},
};

TEST(VertexAttributeDetails, AByteAttributeIsReportedAsBytesNormalizedOrNot)
{
    std::ostringstream main;
    main << Kel::Test::kCaseRunnerLua << "local attributes = { name = 'details' }\n";
    int i = 0;
    for (const Case& c : kCases)
    {
        main << "attributes[#attributes + 1] = { name = 'a" << ++i << "', " << c.definition << " }\n";
    }
    main << R"(
assert(graphics.defineVertexExtension(attributes))
local r = display.newRect(8, 8, 8, 8)
r.fillExtension = 'details'
local data = r.fillExtendedData
for i = 1, #attributes do
    local t = data:getAttributeDetails('a' .. i)
    answer(i, t.type, t.components, t.normalized)
end
)";
    GameFolder game;
    game.Write("config.lua", "application = { content = { width = 16, height = 16 } }\n");
    game.Write("main.lua", main.str());
    const Kel::Test::RunResult run = RunZolvin("--headless --frames 1 '" + game.Path() + "'");
    EXPECT_EQ(0, run.status) << run.output;
    i = 0;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(c.answer, CaseAnswer(run.output, ++i)) << run.output;
    }
}

} // namespace
