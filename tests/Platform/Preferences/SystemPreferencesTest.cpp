// A game's preferences as the game sees them: system.setPreferences,
// getPreference with each requested type, deletePreferences, the read-only
// locale categories, and every message, through the real runtime and the
// real store, across a second launch of the game.
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Core/Allocator.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxyConstant.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/PreferenceCollection.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/kit/KitUserDefaults.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

#include <cstdlib>
#include <memory>
#include <string>

using Kel::PreferenceValue;
using Kel::Test::HeadlessGame;
using Kel::Test::LogCapture;
using Kel::Test::LuaCase;
using KelTest::TempTree;

namespace {

// show(v): a value as text, bytes outside printable ASCII as \N.
const char kShow[] = R"(
function show(v)
    if type(v) == 'string' then
        return 's:' .. (v:gsub('[^\32-\126]', function(c) return '\\' .. c:byte() end))
    end
    return type(v) .. ':' .. tostring(v)
end
function get(key, kind) return show(system.getPreference('app', key, kind)) end
)";

// A game in a temporary tree whose user data lives in the same tree, so
// that a second launch finds what the first one stored.
struct PreferenceGame
{
    // Declared before game, so it is destroyed after it: the runtime shuts down before the
    // temporary tree, and the store inside it, is removed.
    TempTree tree;
    std::unique_ptr<HeadlessGame> game;

    PreferenceGame()
    {
        // An empty main.lua is enough for Start to succeed; every test then drives the game only
        // through Run and Results chunks.
        tree.Write("game/main.lua", "");
        Launch();
    }

    void Launch()
    {
        game.reset(); // the first runtime and its platform go before the next
        // Same tree.Game() path each time, so a second launch opens the store the first one wrote
        // to and sees its values.
        game.reset(new HeadlessGame(tree.Game()));
        // EXPECT rather than ASSERT, because a constructor cannot return early from the test; a
        // failed start is still reported.
        EXPECT_TRUE(game->Start());
        // Loaded into every runtime, since show and get are Lua globals that vanish with the
        // previous one.
        game->Run(kShow);
    }

    // Both operators forward to the current game, so tests write g->Results(...) and pass *g to
    // helpers taking HeadlessGame&, even across Launch.
    HeadlessGame& operator*() { return *game; }
    HeadlessGame* operator->() { return game.get(); }
};

// Each chunk's whole result text must match; streaming the chunk into the failure message names
// the case that differed.
void ExpectCases(HeadlessGame& g, const std::vector<LuaCase>& cases)
{
    for (const LuaCase& c : cases)
    {
        EXPECT_EQ(c.expected, g.Results(c.chunk)) << c.chunk;
    }
}

// Every stored value read as a string, a number and a boolean.
const std::vector<LuaCase> kReadBack = {
    { "return get('flag'), get('flag', 'number'), get('flag', 'boolean')", "s:true number:1 boolean:true" },
    { "return get('off'), get('off', 'number'), get('off', 'boolean')", "s:false number:0 boolean:false" },
    { "return get('half'), get('half', 'string'), get('half', 'number'), get('half', 'boolean')",
      "s:1.5 s:1.5 number:1.5 boolean:true" },
    { "return get('neg'), get('neg', 'number'), get('neg', 'boolean')", "s:-2 number:-2 boolean:true" },
    { "return get('zeros'), get('zeros', 'number'), get('zeros', 'boolean')", "s:a\\0b nil:nil nil:nil" },
    { "return get('tail'), #system.getPreference('app', 'tail')", "s:tail\\0 5" },
    { "return get('raw')", "s:\\255\\254" },
    { "return get('utf8')", "s:h\\195\\169llo" },
    { "return get('empty'), get('empty', 'number'), get('empty', 'boolean')", "s: number:0 nil:nil" },
    { "local v = system.getPreference('app', 'nan', 'number') return v ~= v, get('nan', 'boolean')",
      "true boolean:false" },
    { "local v = system.getPreference('app', 'negzero', 'number') return 1 / v, get('negzero'), get('negzero', 'boolean')",
      "-inf s:-0 boolean:false" },
    { "return get('yes', 'boolean'), get('maybe', 'boolean'), get('maybe')", "boolean:true nil:nil s:maybe" },
    { "return get('num', 'number'), get('big'), system.getPreference('app', 'big', 'number') == 1e300",
      "number:12 s:1e+300 true" },
};

// -zero: a constant -0.0 would be folded into the chunk's constant 0.
const char kWrite[] = R"(
local zero = 0
return system.setPreferences('app', {
    flag = true, off = false, half = 1.5, neg = -2, zeros = 'a\0b', tail = 'tail\0', raw = '\255\254',
    utf8 = 'h\195\169llo', empty = '', nan = 0 / 0, negzero = -zero, yes = 'YES', maybe = 'maybe',
    num = '12abc', big = 1e300,
}))";

} // anonymous namespace

TEST(SystemPreferences, ValuesComeBackAsWrittenInEveryRequestedTypeAndInTheNextRun)
{
    // A fresh temporary tree, so no value stored by another test can appear here.
    PreferenceGame g;
    std::string log;
    // All fifteen entries are accepted with nothing logged, including NaN, an empty string and
    // values holding zero bytes; only key names with a zero byte are refused elsewhere.
    EXPECT_EQ("true", g->Results(kWrite, &log));
    EXPECT_EQ("", log);
    // First read-back happens in the same run that wrote the values.
    ExpectCases(*g, kReadBack);

    // A relaunch over the same tree must give identical reads, so every type and conversion
    // survives the store, not just the runtime.
    g.Launch();
    ExpectCases(*g, kReadBack);
    // A value is replaced by the next write of its key, with its new type.
    EXPECT_EQ("true", g->Results("return system.setPreferences('app', { half = 'half' })"));
    // The string 'half' replaced the number 1.5, so a number read now fails to nil instead of
    // returning 1.5.
    EXPECT_EQ("s:half nil:nil", g->Results("return get('half'), get('half', 'number')"));
}

TEST(SystemPreferences, ReadsLogTheirFailuresButNotAMissingKey)
{
    PreferenceGame g;
    // Values with a zero byte are written in Lua source as 'a\\0b', which the chunk turns into a
    // real zero byte.
    g->Run("system.setPreferences('app', { maybe = 'maybe', zeros = 'a\\0b' })");
    // result is the show() text of the read and logged is the exact report text. A missing key and
    // a key with a trailing zero byte both give nil with no report, unlike failed conversions and
    // bad arguments.
    struct Case { const char* chunk; const char* result; const char* logged; };
    const Case cases[] = {
        { "return get('never')", "nil:nil", "" },
        { "return get('maybe', 'boolean')", "nil:nil",
          "ERROR: system.getPreference() - Preference's string value cannot be converted to boolean.\n" },
        { "return get('zeros', 'number')", "nil:nil",
          "ERROR: system.getPreference() - Preference's string value cannot be converted to double "
          "precision float.\n" },
        { "return show(system.getPreference('', 'k'))", "nil:nil",
          "ERROR: system.getPreference() - category name argument must be set to a non-empty string\n" },
        { "return show(system.getPreference(7, 'k'))", "nil:nil",
          "ERROR: system.getPreference() - category name argument must be set to a non-empty string\n" },
        { "return show(system.getPreference('app', ''))", "nil:nil",
          "ERROR: system.getPreference() - key name argument must be set to a non-empty string\n" },
        { "return get('maybe', 'int')", "nil:nil",
          "ERROR: system.getPreference() argument 3 was set to unknown/unsupported value type name "
          "'int'.\n" },
        { "return get('maybe', 'Boolean')", "nil:nil",
          "ERROR: system.getPreference() argument 3 was set to unknown/unsupported value type name "
          "'Boolean'.\n" },
        { "return get('maybe', 3)", "nil:nil", "ERROR: system.getPreference() argument 3 must be set to a string\n" },
        { "return show(system.getPreference('game', 'k'))", "nil:nil",
          "ERROR: system.getPreference() - Category name 'game' is not supported on this platform.\n" },
        { "return show(system.getPreference('app', 'zeros\\0'))", "nil:nil", "" },
    };
    for (const Case& c : cases)
    {
        // A new log string per case, so each case's reports are checked alone.
        std::string log;
        EXPECT_EQ(c.result, g->Results(c.chunk, &log)) << c.chunk;
        // The log after KelTest::Reports must equal the expected text exactly; an empty
        // expectation means nothing was reported.
        EXPECT_EQ(c.logged, KelTest::Reports(log)) << c.chunk;
    }
}

TEST(SystemPreferences, WritesSkipWhatCannotBeStoredAndRefuseReadOnlyCategories)
{
    // Refused and partial writes go to a fresh store, so the final read below sees only what these
    // cases stored.
    PreferenceGame g;
    struct Case { const char* chunk; const char* result; const char* logged; };
    const Case cases[] = {
        { "return system.setPreferences('ui', { a = 1 })", "false",
          "ERROR: system.setPreferences() - Cannot write to category \"ui\". It is read-only.\n" },
        { "return system.setPreferences('', { a = 1 })", "false",
          "ERROR: system.setPreferences() - category name argument must be set to a non-empty string\n" },
        { "return system.setPreferences('app', 'a')", "false",
          "ERROR: system.setPreferences() argument 2 must be set to a preference table\n" },
        { "return system.setPreferences('app', { 1, 2, 3 })", "false",
          "WARNING: system.setPreferences() was given an empty preference table\n" },
        { "return system.setPreferences('app', { a = 1, b = {} })", "true",
          "WARNING: system.setPreferences() - Cannot write to preference \"b\". You cannot store a Lua "
          "table to a preference.\n" },
        { "return system.setPreferences('app', { f = print })", "false",
          "WARNING: system.setPreferences() - Cannot write to preference \"f\". You cannot store a Lua "
          "function to a preference.\n"
          "WARNING: system.setPreferences() was given an empty preference table\n" },
        { "return system.setPreferences('app', { ['x\\0y'] = 1 })", "false",
          "WARNING: system.setPreferences() - Cannot write to preference \"x\". Its name holds a zero "
          "byte.\n"
          "WARNING: system.setPreferences() was given an empty preference table\n" },
        { "return system.setPreferences('app', { empty = '' })", "true", "" },
        { "return system.setPreference('app', 'a', 1)", "false",
          "ERROR: system.setPreference() function is not supported. Use the system.setPreferences() "
          "function instead.\n" },
        { "return system.deletePreference('app', 'a')", "false",
          "ERROR: system.deletePreference() function is not supported. Use the "
          "system.deletePreferences() function instead.\n" },
    };
    // Whether a write returns true depends on whether at least one entry was stored: a table entry
    // is skipped with a warning yet a = 1 beside it still counts, while a table left with nothing
    // storable answers false.
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ(c.result, g->Results(c.chunk, &log)) << c.chunk;
        EXPECT_EQ(c.logged, KelTest::Reports(log)) << c.chunk;
    }
    // Net effect of the cases: a is 1 from the write that skipped b, empty holds the empty string,
    // b was never stored, and 'x\0y' was not stored under its truncated name x.
    EXPECT_EQ("number:1 s: nil:nil nil:nil", g->Results("return get('a', 'number'), get('empty'), get('b'), get('x')"));
}

TEST(SystemPreferences, DeletingRemovesOnlyTheNamedKeys)
{
    PreferenceGame g;
    // Three keys, so the deletion below can show that only the one named is removed.
    g->Run("system.setPreferences('app', { a = 1, b = 2, c = 3 })");
    std::string log;
    // Returns true although two of the four names are bad; the non-string 5 and the empty string
    // are warned about by their 1-based positions 2 and 3, and 'missing' is skipped silently.
    EXPECT_EQ("true", g->Results("return system.deletePreferences('app', { 'a', 5, '', 'missing' })", &log));
    EXPECT_EQ("WARNING: system.deletePreferences() - preference key[2] must be set to a non-empty string\n"
              "WARNING: system.deletePreferences() - preference key[3] must be set to a non-empty string\n",
              KelTest::Reports(log));
    EXPECT_EQ("nil:nil s:2 s:3", g->Results("return get('a'), get('b'), get('c')"));

    struct Case { const char* chunk; const char* logged; };
    // Each refused call answers false and deletes nothing, so b and c stay stored.
    const Case refused[] = {
        { "return system.deletePreferences('locale', { 'b' })",
          "ERROR: system.deletePreferences() - Cannot delete from category \"locale\". It is read-only.\n" },
        { "return system.deletePreferences('app', 'b')",
          "ERROR: system.deletePreferences() argument 2 must be set to an array of preference key strings\n" },
        { "return system.deletePreferences('app', {})",
          "WARNING: system.deletePreferences() was given an empty preference name array\n" },
        { "return system.deletePreferences('game', { 'b' })",
          "ERROR: system.deletePreferences() - Category name 'game' is not supported on this platform.\n" },
    };
    // log is reused; each Results call is expected to leave only that chunk's reports in it.
    for (const Case& c : refused)
    {
        EXPECT_EQ("false", g->Results(c.chunk, &log)) << c.chunk;
        EXPECT_EQ(c.logged, KelTest::Reports(log)) << c.chunk;
    }
    // After a relaunch a is still gone and b and c remain, so the deletion reached the store and
    // the refused calls did not.
    g.Launch();
    EXPECT_EQ("nil:nil s:2 s:3", g->Results("return get('a'), get('b'), get('c')"));
}

TEST(SystemPreferences, StoredIntegersReadThroughTheirConversions)
{
    PreferenceGame g;
    // Built on the C++ side to store integer widths that a Lua chunk cannot write through
    // setPreferences.
    Kel::PreferenceCollection values;
    values.Add("quadrillion", PreferenceValue(int64_t(1000000000000000)));
    values.Add("almost", PreferenceValue(int64_t(999999999999999)));
    values.Add("letter", PreferenceValue(int8_t(65)));
    values.Add("max", PreferenceValue(UINT64_MAX));
    // ASSERT, since every read below depends on these values being stored.
    ASSERT_TRUE(g->Platform().SetPreferences("app", values).HasSucceeded());

    std::string log;
    // 1e15 is refused as a number with a bounds error, while 999999999999999 just below it
    // converts.
    EXPECT_EQ("nil:nil", g->Results("return get('quadrillion', 'number')", &log));
    EXPECT_EQ("ERROR: system.getPreference() - Cannot convert to double precision float. Preference "
              "value exceeds its bounds.\n", KelTest::Reports(log));
    // String reads of integers give their decimal text, even for values that cannot be read as
    // numbers, such as 1e15 and UINT64_MAX.
    ExpectCases(*g, {
        { "return system.getPreference('app', 'almost', 'number') == 999999999999999, get('quadrillion')",
          "true s:1000000000000000" },
        // The store reads an 8-bit integer back as a 32-bit one: text of its number.
        { "return get('letter'), get('letter', 'number')", "s:65 number:65" },
        { "return get('max')", "s:18446744073709551615" },
    });
}

TEST(SystemPreferences, AnEightBitIntegerReadsAsItsCharacter)
{
    // A platform whose store answers 8-bit integers as they are.
    class Int8Platform : public Kel::IPhoneAppPlatform
    {
    public:
        explicit Int8Platform(const std::string& folder) : Kel::IPhoneAppPlatform(nullptr, folder.c_str()) {}
        // Answers an 8-bit 65 for every category and key, without touching any store.
        Kel::Preference::ReadValueResult GetPreference(const char*, const char*) const override
        {
            return Kel::Preference::ReadValueResult::SucceededWith(PreferenceValue(int8_t(65)));
        }
    };
    TempTree tree;
    Int8Platform platform(tree.Game());
    // A bare runtime assembled by hand, so that the overriding platform, and not HeadlessGame's
    // own, serves system.getPreference.
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    Kel::LuaContext* context = Kel::LuaContext::New(allocator, platform, nullptr);
    ASSERT_NE(nullptr, context);
    lua_State* L = context->L();
    // Standard libraries, proxy constants and the system library are opened in this order before
    // any chunk runs.
    luaL_openlibs(L);
    Kel::LuaProxyConstant::Initialize(L);
    Kel::LuaLibSystem::Open(L);
    // Two results: the string read at index -2, the number read at index -1.
    ASSERT_EQ(0, luaL_dostring(L, "return system.getPreference('app', 'letter'), "
                                  "system.getPreference('app', 'letter', 'number')"));
    // Read as a string, an 8-bit 65 becomes the one-character text A, whereas the real store's
    // 32-bit answer in the previous test reads as the text 65.
    EXPECT_STREQ("A", lua_tostring(L, -2));
    EXPECT_EQ(65, lua_tonumber(L, -1));
    // The context is deleted before the allocator it was created with is released.
    Kel::LuaContext::Delete(context);
    Kel_AllocatorRelease(allocator);
}

TEST(SystemPreferences, LocaleFactsAreReadOnlyTexts)
{
    // A copy is kept because setenv may invalidate the pointer getenv returned.
    const char* saved = getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    // fr_CA.UTF-8 yields country CA, identifier fr_CA and language fr, while the ui category
    // spells the language fr-CA with a hyphen.
    setenv("LC_ALL", "fr_CA.UTF-8", 1);
    {
        // Inner scope, so the game is gone before LC_ALL is restored.
        PreferenceGame g;
        ExpectCases(*g, {
            { "return show(system.getPreference('locale', 'country'))", "s:CA" },
            { "return show(system.getPreference('locale', 'identifier')), show(system.getPreference('locale', 'language'))",
              "s:fr_CA s:fr" },
            { "return show(system.getPreference('ui', 'language'))", "s:fr-CA" },
            { "return show(system.getPreference('locale', 'nothing'))", "nil:nil" },
        });
        std::string log;
        // A locale text such as CA is not numeric, so a number read fails like any stored string.
        EXPECT_EQ("nil:nil", g->Results("return show(system.getPreference('locale', 'country', 'number'))", &log));
        EXPECT_EQ("ERROR: system.getPreference() - Preference's string value cannot be converted to double "
                  "precision float.\n", KelTest::Reports(log));
        // Writes to locale are refused just as for ui, with the category named in the message.
        EXPECT_EQ("false", g->Results("return system.setPreferences('locale', { country = 'FR' })", &log));
        EXPECT_EQ("ERROR: system.setPreferences() - Cannot write to category \"locale\". It is read-only.\n",
                  KelTest::Reports(log));
    }
    // Restores the saved value, or removes the variable if it was unset before the test.
    saved ? setenv("LC_ALL", keep.c_str(), 1) : unsetenv("LC_ALL");
}

TEST(SystemPreferences, AStoreThatCannotBeOpenedAnswersFalseAndNil)
{
    TempTree tree;
    tree.Write("game/main.lua", "");
    // HeadlessGame is used directly and kShow is never run, so the reads below give raw results
    // such as nil, not show() text.
    HeadlessGame g(tree.Game());
    ASSERT_TRUE(g.Start());
    // The store's file name is taken by a folder.
    tree.Write(Kel::KitUserDefaults::PathForBundle(g.Platform().GetBundle()) + "/taken", "");

    std::string log;
    // With the store's path taken by a folder, each of the three operations fails with the same
    // access error; writes and deletes answer false, reads nil.
    EXPECT_EQ("false", g.Results("return system.setPreferences('app', { a = 1 })", &log));
    EXPECT_EQ("ERROR: system.setPreferences() - Failed to access NSUserDefaults.\n", KelTest::Reports(log));
    EXPECT_EQ("nil", g.Results("return system.getPreference('app', 'a')", &log));
    EXPECT_EQ("ERROR: system.getPreference() - Failed to access NSUserDefaults.\n", KelTest::Reports(log));
    EXPECT_EQ("false", g.Results("return system.deletePreferences('app', { 'a' })", &log));
    EXPECT_EQ("ERROR: system.deletePreferences() - Failed to access NSUserDefaults.\n", KelTest::Reports(log));
}
