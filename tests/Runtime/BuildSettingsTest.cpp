// A game's build.settings read into the keys of its Info.plist, as the
// phone's build step writes them: the orientation keys, the iphone.plist
// entries with their types, and files that cannot be read.
#include "Runtime/BuildSettings.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <string>

using Kel::BuildSettings;
using Kel::Test::GameFolder;

namespace {

// A plist value as text: strings as they are, true/false, numbers, arrays
// as [a,b], dictionaries as {k=v,...} in key order; "-" when missing.
std::string Text(plist_t node)
{
    // A missing node prints as "-", which lets a lookup of an absent key show up in the text.
    if (!node)
    {
        return "-";
    }
    switch (plist_get_node_type(node))
    {
        case PLIST_STRING:
        {
            char* s = nullptr;
            // The library gives back an allocated copy of the string, which is released with free
            // once it has been copied into text.
            plist_get_string_val(node, &s);
            std::string text = s ? s : "";
            free(s);
            return text;
        }
        case PLIST_BOOLEAN:
        {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return b ? "true" : "false";
        }
        case PLIST_UINT:
        {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return std::to_string((long long)v);
        }
        case PLIST_REAL:
        {
            double v = 0;
            plist_get_real_val(node, &v);
            char text[32];
            // %g prints 1.5 as "1.5" and whole values without a fraction, so a real 14 would print
            // as "14".
            snprintf(text, sizeof text, "%g", v);
            return text;
        }
        case PLIST_ARRAY:
        {
            std::string text = "[";
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            {
                // Items are separated by commas and formatted recursively, so nested arrays and
                // dictionaries nest in the text.
                text += (i ? "," : "") + Text(plist_array_get_item(node, i));
            }
            return text + "]";
        }
        case PLIST_DICT:
        {
            std::string text = "{";
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            // The first flag suppresses the comma before the first pair. Keys come out in the
            // order the iterator yields them, and nothing here sorts them.
            for (bool first = true;; first = false)
            {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // The iterator signals the end by leaving key null.
                if (!key)
                {
                    break;
                }
                text += (first ? "" : ",") + std::string(key) + "=" + Text(value);
                // Each key string is allocated by the iterator and freed after use; the iterator
                // itself is freed with free after the loop.
                free(key);
            }
            free(it);
            return text + "}";
        }
        default:
            // Any other node type, such as data or dates, prints as "?".
            return "?";
    }
}

// The Info.plist of the folder as its top dictionary's text; "unreadable"
// when it is no property list.
std::string Info(const GameFolder& game, const char* displayName = nullptr)
{
    const std::string xml = BuildSettings::InfoPlist(game.Path(), displayName);
    plist_t root = nullptr;
    // Reads the XML back through the plist library, so the test checks the real output and not the
    // text of the string.
    plist_from_xml(xml.data(), (uint32_t)xml.size(), &root);
    if (!root || PLIST_DICT != plist_get_node_type(root))
    {
        // The raw XML is appended so a failing expectation shows what was produced.
        return "unreadable: " + xml;
    }
    const std::string text = Text(root);
    plist_free(root);
    return text;
}

// The shared prefix of every orientation name in the expected strings.
const char kLandscape[] = "UIInterfaceOrientationLandscape";

} // anonymous namespace

TEST(BuildSettings, TheOrientationGivesTheLaunchAndTheSupportedOrientations)
{
    struct Case
    {
        const char* orientation;
        std::string expected;
    };
    const std::string L = kLandscape;
    // In the first case the default comes first in the supported list and 'sideways' is dropped.
    // 'landscape' becomes LandscapeRight. With no default, the first supported entry becomes the
    // launch orientation. A non-string default, or no orientation at all, gives no keys.
    const Case cases[] = {
        { "default = 'landscapeLeft', supported = { 'landscapeRight', 'landscapeLeft', 'sideways' }",
          "{ContentOrientation=" + L + "Left,UIInterfaceOrientation=" + L + "Left,UISupportedInterfaceOrientations=["
              + L + "Left," + L + "Right],ZolvinViewSupportedInterfaceOrientations=[" + L + "Left," + L + "Right]}" },
        { "default = 'landscape'",
          "{ContentOrientation=" + L + "Right,UIInterfaceOrientation=" + L + "Right,UISupportedInterfaceOrientations=["
              + L + "Right],ZolvinViewSupportedInterfaceOrientations=[" + L + "Right]}" },
        { "supported = { 'portraitUpsideDown', 'portrait' }",
          "{ContentOrientation=UIInterfaceOrientationPortraitUpsideDown,"
          "UIInterfaceOrientation=UIInterfaceOrientationPortraitUpsideDown,"
          "UISupportedInterfaceOrientations=[UIInterfaceOrientationPortraitUpsideDown,UIInterfaceOrientationPortrait],"
          "ZolvinViewSupportedInterfaceOrientations=[UIInterfaceOrientationPortraitUpsideDown,"
          "UIInterfaceOrientationPortrait]}" },
        { "default = 42", "{}" },
        { "", "{}" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        GameFolder game;
        // Each fragment is wrapped into settings.orientation, so an empty fragment yields an empty
        // orientation table.
        game.Write("build.settings", std::string("settings = { orientation = { ") + c.orientation + " } }\n");
        Kel::Test::LogCapture capture;
        EXPECT_EQ(c.expected, Info(game));
    }
}

TEST(BuildSettings, IphonePlistEntriesKeepTheirTypesAndWin)
{
    GameFolder game;
    game.Write("build.settings", R"lua(
        settings = {
            orientation = { default = "landscapeRight" },
            iphone = {
                plist = {
                    ContentOrientation = "UIInterfaceOrientationLandscapeLeft",
                    UIStatusBarHidden = true,
                    UIApplicationExitsOnSuspend = false,
                    MinimumOSVersion = 14,
                    Ratio = 1.5,
                    Title = "Fish & <Chips>",
                    UIBackgroundModes = { "audio", "location" },
                    CFBundleURLTypes = { { CFBundleURLSchemes = { "game42" } } },
                    Empty = {},
                    Callback = print,
                    [7] = "no string key",
                },
            },
        }
    )lua");
    Kel::Test::LogCapture capture;
    // The plist's ContentOrientation (Left) replaces the one from orientation.default, while
    // UIInterfaceOrientation still follows the default (Right). Booleans, integers and reals keep
    // their types, and "&" and "<" survive the XML round trip. An empty table becomes an empty
    // array. The function and the numeric key [7] add no entry.
    EXPECT_EQ("{CFBundleURLTypes=[{CFBundleURLSchemes=[game42]}],ContentOrientation=" + std::string(kLandscape)
                  + "Left,Empty=[],MinimumOSVersion=14,Ratio=1.5,Title=Fish & <Chips>,UIApplicationExitsOnSuspend=false,"
                  "UIBackgroundModes=[audio,location],UIStatusBarHidden=true,UIInterfaceOrientation="
                  + kLandscape + "Right,UISupportedInterfaceOrientations=[" + kLandscape
                  + "Right],ZolvinViewSupportedInterfaceOrientations=[" + kLandscape + "Right]}",
              Info(game));
    // Only the function is reported; the test does not check for any warning about the numeric
    // key.
    EXPECT_TRUE(Kel::Test::Warned(capture.Take(), "iphone.plist.Callback is a function"));
}

TEST(BuildSettings, TheDisplayNameIsTheFilesOrTheOneGiven)
{
    GameFolder none;
    // The given display name is used when there is no build.settings, and no key is written when
    // none is given.
    EXPECT_EQ("{CFBundleDisplayName=My Game}", Info(none, "My Game"));
    EXPECT_EQ("{}", Info(none));
    GameFolder named;
    named.Write("build.settings", "settings = { iphone = { plist = { CFBundleDisplayName = 'Named' } } }");
    // A CFBundleDisplayName in the file takes precedence over the name passed in.
    EXPECT_EQ("{CFBundleDisplayName=Named}", Info(named, "Folder"));
}

// A file that cannot be read gives no keys and says why; nothing stops.
TEST(BuildSettings, FilesThatCannotBeReadGiveNoKeys)
{
    // The cases are a syntax error, a runtime error, settings that are not a table, a loop that
    // never ends, and a script that reaches for os, which is not available while the file runs.
    const struct { const char* file; const char* warning; } cases[] = {
        { "settings = {", "build.settings:" },
        { "error('no settings today')", "no settings today" },
        { "settings = 'landscape'", "build.settings sets no table 'settings'" },
        { "while true do end", "runs too long" },
        { "os.exit(3)", "attempt to index global 'os'" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        GameFolder game;
        game.Write("build.settings", c.file);
        Kel::Test::LogCapture capture;
        // Whatever goes wrong, the given display name is still written and nothing else is.
        EXPECT_EQ("{CFBundleDisplayName=Game}", Info(game, "Game"));
        EXPECT_TRUE(Kel::Test::Warned(capture.Take(), c.warning));
    }
}
