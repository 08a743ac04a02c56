// The `native` library from Lua, on a game without a host view: fonts as
// text objects see them, and what every function says to bad arguments.
// Alerts, the activity overlay and native views need the host's view: their
// tests are in Host/.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::HeadlessGame;
using Kel::Test::LuaCase;
using Kel::Test::PixelContent;

namespace {

// Both games in this file are made 200 by 100 with this content.
std::string Content()
{
    return PixelContent(200, 100);
}

} // namespace

TEST(NativeFonts, BoldDrawsBolderUnknownNamesFallBackAndTheFontListHasDejaVu)
{
    HeadlessGame game(200, 100, Content());
    ASSERT_TRUE(game.IsValid()) << game.Error();
    // A background of 0 makes lit pixels text. The plain line is placed in the top half at y 25,
    // the bold line in the bottom half at y 75.
    game.Run("display.setDefault('background', 0)\n"
             "plain = display.newText('Hello world', 100, 25, native.systemFont, 24)\n"
             "bold = display.newText('Hello world', 100, 75, native.systemFontBold, 24)");
    const Kel::Test::Pixels pixels = game.Redraw();
    int plainInk = 0, boldInk = 0;
    // Counts pixels with red above 128 in the top half for the plain text and, 50 rows lower, in
    // the same spots for the bold text.
    for (int y = 0; y < 50; ++y)
    {
        for (int x = 0; x < 200; ++x)
        {
            plainInk += pixels.At(x, y).r > 128;
            boldInk += pixels.At(x, y + 50).r > 128;
        }
    }
    EXPECT_GT(plainInk, 100);
    // Bold needs over a quarter more lit pixels. With 400 plain pixels, 400 * 5 / 4 = 500, and the
    // strict check asks for at least 501.
    EXPECT_GT(boldInk, plainInk * 5 / 4) << "plain " << plainInk << ", bold " << boldInk;

    // A font object keeps its size; an unknown name is the system font at
    // that size; a font object given to a text is copied, not taken.
    game.ExpectAll("unknown = native.newFont('No Such Font Anywhere', 20)\n"
                   "a = display.newText('Wide text', 0, 0, unknown)\n"
                   "b = display.newText('Wide text', 0, 0, native.systemFont, 20)\n"
                   "c = display.newText('Wide text', 0, 0, native.newFont(native.systemFontBold, 20))\n"
                   "d = display.newText('Wide text', 0, 0, unknown, 40)\n"
                   "collectgarbage() collectgarbage()",
                   { "type(unknown) == 'userdata'", "a.width == b.width and a.height == b.height",
                     "c.width > b.width", "d.height > b.height", "getmetatable(unknown).__gc ~= nil" });

    // The list must be a non-empty table, and at least one name must contain DejaVu.
    game.ExpectAll("names = native.getFontNames() found = false\n"
                   "for _, n in ipairs(names) do if n:find('DejaVu') then found = true end end",
                   { "type(names) == 'table'", "#names > 0", "found" });
}

TEST(NativeLibrary, BadArgumentsGiveTheirErrorsWarningsAndFallbacks)
{
    // Results compares what each chunk returns, joined by spaces, or "error: " and the message
    // when the chunk raises. A call that gives back nothing shows as select('#') of 0.
    HeadlessGame game(200, 100, Content());
    ASSERT_TRUE(game.IsValid()) << game.Error();
    // Each chunk's results (or "error: ..."); logged lines are checked below.
    const LuaCase cases[] = {
        { "return native.newTextBox(0, 0, 0, 10)", "error: native.newTextBox() requires width greater than zero" },
        { "return native.newTextBox(0, 0, 10, -1)", "error: native.newTextBox() requires height greater than zero" },
        { "return native.newTextBox(0, 0, -1, 0)", "error: native.newTextBox() requires width and height greater than zero" },
        // NaN is no positive size either.
        { "return native.newTextBox(0, 0, 0, 0/0)", "error: native.newTextBox() requires width and height greater than zero" },
        { "return native.newTextBox(0, 0, 1/0, 10)", "error: bad argument #3 to 'newTextBox' (finite number expected, got inf)" },
        { "return select('#', native.newTextField(0, 0, 0, 10))", "0" },
        { "return select('#', native.newMapView(0, 0, 10, 10))", "0" },
        { "return select('#', native.newWebView(0, 0, 10, 10))", "0" },
        { "return select('#', native.newVideo(0, 0, 10, -10))", "0" },
        { "return pcall(native.newTextField, 0/0, 0, 10, 10)", "false test.lua:1: bad argument #1 to 'newTextField' (finite number expected, got nan)" },
        { "return pcall(native.newTextField, 0, 1/0, 10, 10)", "false test.lua:1: bad argument #2 to 'newTextField' (finite number expected, got inf)" },
        { "return pcall(native.newTextField, 'left', 0, 10, 10)", "false test.lua:1: bad argument #1 to 'newTextField' (number expected, got string)" },
        // A number that is no size asks for the standard size.
        { "local ok, f = pcall(native.newFont, native.systemFont, 0/0) return ok, type(f)", "true userdata" },
        { "return select('#', native.newFont({}, 'big'))", "1" },
        { "return native.setProperty(1, 2)", "error: test.lua:1: bad argument #1 to 'setProperty' (no string key provided)" },
        { "return native.setProperty('key')", "error: test.lua:1: bad argument #2 to 'setProperty' (no value provided)" },
        { "return native.getProperty()", "error: test.lua:1: bad argument #1 to 'getProperty' (no string key provided)" },
        { "return native.canShowPopup(nil), native.canShowPopup('sms'), native.canShowPopup('rateApp')", "false false false" },
        { "return native.showPopup(5)", "false" },
        { "return native.showPopup('mail', 5)", "false" },
        { "return native.showPopup('nope')", "false" },
        { "return native.hidePopup({})", "" },
        { "return native.cancelWebPopup()", "false" },
        { "return native.showWebPopup(5)", "" },
        { "return native.showWebPopup(0, 0, -1, 10, 'http://x')", "" },
        { "return native.setKeyboardFocus(nil), native.setKeyboardFocus({}), native.setKeyboardFocus(display.newRect(0, 0, 1, 1))", "nil nil" },
        { "native.setActivityIndicator(true) native.setActivityIndicator(false) return 1", "1" },
        { "return native.showAlert('t', 'm', {'OK'})", "nil" },
        { "return native.cancelAlert(nil, 'x'), native.cancelAlert(io.stdout, 1)", "nil" },
    };
    // Streaming c names the failing case.
    for (const LuaCase& c : cases)
    {
        EXPECT_EQ(c.expected, game.Results(c.chunk)) << c;
    }
    // The calls that only warn are run again under Logged. Each expected line must appear
    // somewhere in its output; their order is not checked.
    const std::string logged = game.Logged(
        "native.showPopup(5) native.showPopup('mail', 5) native.showPopup('nope') native.hidePopup({})\n"
        "native.showWebPopup(5) native.showWebPopup(0, 0, -1, 10, 'http://x')");
    for (const char* line : {
             "ERROR: ", "native.showPopup() bad argument #1 (expected string name of the popup but got number)",
             "native.showPopup() bad argument #2 (expected table but got number)",
             "native.showPopup() does not support nope popups on this device",
             "native.hidePopup() bad argument #1 (expected string name of the popup but got table)",
             "Bad parameter to native.showWebPopup() string expected for url parameter",
             "Bad parameters to native.showWebPopup() width (-1) and height (10) must be positive" })
    {
        EXPECT_TRUE(Kel::Test::Contains(logged, line)) << line << "\n" << logged;
    }
}
