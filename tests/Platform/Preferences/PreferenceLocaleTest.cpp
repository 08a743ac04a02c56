// With a German C locale (a decimal comma, "." grouping), only numbers read
// back as text follow it; parsing, the store and every other conversion stay
// in the classic locale. The locale is made by localedef in the test's own
// folder (LOCPATH), so the machine needs none installed.
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "PlatformInterface/PreferenceValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

using Kel::PreferenceValue;
using Kel::Test::HeadlessGame;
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
