// With a German C locale (a decimal comma, "." grouping), only numbers read
// back as text follow it; parsing, the store and every other conversion stay
// in the classic locale. The locale is made by localedef in the test's own
// folder (LOCPATH), so the machine needs none installed.
//
// The user's locale as a game reads it, through runs of the player: an
// environment that names no locale (the C and POSIX locales, as on many
// build machines) gives English in the United States, as a phone would.
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "PlatformInterface/PreferenceValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <sstream>
#include <string>

using Kel::PreferenceValue;
using Kel::Test::HeadlessGame;
using Kel::Test::RunResult;
using Kel::Test::RunZolvin;
using KelTest::TempTree;

TEST(PreferenceLocale, AGermanCLocaleChangesOnlyNumbersReadAsText)
{
    TempTree tree;
    const std::string locales = tree.Root() + "/locales";
    const std::string command = "mkdir -p '" + locales + "' && localedef -i de_DE -f UTF-8 '" + locales
                                + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (0 != system(command.c_str()) || !TempTree::Exists(locales + "/de_DE.UTF-8/LC_NUMERIC"))
    {
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    }
    tree.Write("game/main.lua", "");
    HeadlessGame g(tree.Game());
    ASSERT_TRUE(g.Start());
    g.Run("system.setPreferences('app', { half = 1.5, text = '2.25', big = 1234567 })");

    const std::string saved = setlocale(LC_ALL, nullptr);
    setenv("LOCPATH", locales.c_str(), 1);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "de_DE.UTF-8"));

    EXPECT_EQ("1,5", g.Results("return system.getPreference('app', 'half')"));
    EXPECT_EQ("1,23457e+06", g.Results("return system.getPreference('app', 'big')"));
    EXPECT_EQ("true true", g.Results("return system.getPreference('app', 'half', 'number') == 3 / 2, "
                                     "system.getPreference('app', 'text', 'number') == 9 / 4"));
    EXPECT_EQ("true", g.Results("return system.setPreferences('app', { q = 7 / 4 })"));
    EXPECT_EQ(1.75, g.Platform().GetPreference("app", "q").GetValue().ToFloatDouble().GetValue());

    EXPECT_EQ(2.25, PreferenceValue("2.25").ToFloatDouble().GetValue());
    EXPECT_EQ(-3, PreferenceValue("-3,5").ToSignedInt32().GetValue());
    EXPECT_EQ("1.5", *PreferenceValue(1.5).ToString().GetValue());
    EXPECT_EQ("1.234.567",
              *PreferenceValue(int32_t(1234567)).ToString(PreferenceValue::LocaleNamed(setlocale(LC_ALL, nullptr))).GetValue());

    setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
}

namespace {

// The locale variables of this process, cleared while it lives and given
// back after; the player started meanwhile inherits what a case sets.
class LocaleEnvironment
{
public:
    LocaleEnvironment()
    {
        for (int i = 0; i < kCount; ++i)
        {
            const char* value = getenv(kNames[i]);
            fHad[i] = nullptr != value;
            fSaved[i] = value ? value : "";
        }
        Clear();
    }
    ~LocaleEnvironment()
    {
        for (int i = 0; i < kCount; ++i)
        {
            fHad[i] ? setenv(kNames[i], fSaved[i].c_str(), 1) : unsetenv(kNames[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    void Clear()
    {
        for (const char* name : kNames)
        {
            unsetenv(name);
        }
    }

private:
    enum { kCount = 4 };
    static constexpr const char* kNames[kCount] = { "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE" };
    bool fHad[kCount];
    std::string fSaved[kCount];
};

constexpr const char* LocaleEnvironment::kNames[];

} // namespace

TEST(PreferenceLocale, WithoutALocaleAGameReadsEnglishInTheUnitedStates)
{
    TempTree tree;
    // What a game reads, and what it does with it: games lower-case the
    // language and look the country up. The store page's address carries
    // the country too.
    tree.Write("game/main.lua", R"(
local identifier = system.getPreference('locale', 'identifier')
local language = system.getPreference('locale', 'language')
local country = system.getPreference('locale', 'country')
local ui = system.getPreference('ui', 'language')
print('locale', identifier, language, country, ui, system.getInfo('isoCountryCode'), system.getInfo('isoLanguageCode'))
print('lowered', language:lower() .. '-' .. country:lower(), ui:lower())
native.showPopup('appStore', { iOSAppId = '42' })
)");
    struct Case
    {
        const char* environment; // NAME=value pairs, space separated
        const char* read;        // the line the game printed
        const char* store;       // the store page's country
    };
    const char* const kEnglish = "locale\ten_US\ten\tUS\ten-US\tus\ten-us\nlowered\ten-us\ten-us\n";
    const Case cases[] = {
        { "LANG=C", kEnglish, "/us/" },
        { "LANG=C.UTF-8", kEnglish, "/us/" },
        { "LANG=POSIX", kEnglish, "/us/" },
        { "", kEnglish, "/us/" },
        // LC_ALL decides over LANG, as it does for the C library.
        { "LC_ALL=C LANG=de_DE.UTF-8", kEnglish, "/us/" },
        // A locale that is set is the user's; LANGUAGE lists the languages.
        { "LANG=fr_CA.UTF-8", "locale\tfr_CA\tfr\tCA\tfr-CA\tca\tfr-ca\nlowered\tfr-ca\tfr-ca\n", "/ca/" },
        { "LC_MESSAGES=de_AT.UTF-8@euro LANG=C", "locale\tde_AT\tde\tAT\tde-AT\tat\tde-at\nlowered\tde-at\tde-at\n",
          "/at/" },
        { "LANG=C LANGUAGE=pt_BR:en", "locale\ten_US\ten\tUS\tpt-BR\tus\tpt-br\nlowered\ten-us\tpt-br\n", "/us/" },
    };
    LocaleEnvironment environment;
    for (const Case& c : cases)
    {
        environment.Clear();
        std::istringstream pairs(c.environment);
        std::string pair;
        while (pairs >> pair)
        {
            const size_t equals = pair.find('=');
            setenv(pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), 1);
        }
        const RunResult run = RunZolvin("--headless --frames 2 '" + tree.Game() + "'");
        EXPECT_EQ(0, run.status) << c.environment << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.read)) << c.environment << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string(c.store) + "app/id42")) << c.environment << "\n"
                                                                                         << run.output;
    }
}
