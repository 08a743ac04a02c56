// Image suffixes from the configuration: the one for the content scale,
// and suffixed file names that exist.
#include "tests/Support/HeadlessGame.h"

#include "Core/String.h"
#include "Display/Scene/Display.h"
#include "PlatformInterface/MPlatform.h"

#include <gtest/gtest.h>

#include <fstream>

using Kel::Test::HeadlessGame;

namespace
{

// 640 / 320 = 2 and 1136 / 480 ≈ 2.37, and letterboxing takes the smaller, 2. Of the thresholds
// 1.5 and 3, only 1.5 is at or below 2, so "@2x" is chosen. The non-number entry changes nothing.
TEST(ImageSuffix, TheLargestSuffixNotAboveTheScaleIsChosenAndOnlyExistingFilesAreNamed)
{
    // Letterboxed 320 x 480 content on 640 x 1136 pixels: 2 pixels a unit.
    HeadlessGame d(640, 1136, "content = { width = 320, height = 480, scale = 'letterbox', "
                                 "imageSuffix = { ['@2x'] = 1.5, ['@4x'] = 3, ['bad'] = 'x' } }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    Kel::Display& display = d.Display();

    Kel::String suffix;
    EXPECT_TRUE(display.GetImageSuffix(suffix));
    EXPECT_STREQ("@2x", suffix.GetString());
    EXPECT_FALSE(display.GetImageSuffix(suffix)) << "out already holds text";
    // Setting up the suffixes leaves no helper global in Lua.
    EXPECT_TRUE(d.Run("assert(_createImageSuffixTable == nil)"));

    Kel::String name;
    EXPECT_FALSE(display.GetImageFilename("hero.png", Kel::MPlatform::kResourceDir, name)) << "no such file";
    // The files are written into the game folder itself. "@4x" exists too, yet "@2x" is still
    // named.
    std::ofstream(d.Path() + "/hero@2x.png") << "x";
    std::ofstream(d.Path() + "/hero@4x.png") << "x";
    EXPECT_TRUE(display.GetImageFilename("hero.png", Kel::MPlatform::kResourceDir, name));
    EXPECT_STREQ("hero@2x.png", name.GetString()) << "@4x needs 4 pixels a unit";
    Kel::String none;
    EXPECT_FALSE(display.GetImageFilename("hero", Kel::MPlatform::kResourceDir, none)) << "no extension";
    // A null name gives no file name.
    EXPECT_FALSE(display.GetImageFilename(nullptr, Kel::MPlatform::kResourceDir, none));
}

TEST(ImageSuffix, NoSuffixAtAContentScaleOfOneOrWithoutSuffixes)
{
    // The 64-unit content on 64 pixels has a scale of 1, where even a 0.5 threshold gives no
    // suffix. The others have no suffixes, or an empty table of them.
    const char* const configs[] = {
        "content = { width = 64, height = 64, imageSuffix = { ['@2x'] = 0.5 } }",
        "content = { width = 32, height = 32 }",
        "content = { width = 32, height = 32, imageSuffix = {} }",
    };
    for (const char* config : configs)
    {
        SCOPED_TRACE(config);
        HeadlessGame d(64, 64, config);
        KEL_REQUIRE_HEADLESS_GAME(d);
        Kel::String suffix;
        EXPECT_FALSE(d.Display().GetImageSuffix(suffix));
        // A failed lookup leaves the string empty.
        EXPECT_TRUE(suffix.IsEmpty());
    }
}

} // namespace
