// Native text fields and text boxes through the application platform with
// the real runtime: focus, typing through the event script's key lines, the
// input method's events pushed as SDL events, the userInput events a game
// gets, and the Lua keys and methods.
#include "HostFixture.h"
#include "ProcessHelpers.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/InkMask.h"
#include "tests/Support/PngPixels.h"

#include "platform/ios/ZolvinView.h"

#include "Runtime/Runtime.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

const char kPrelude[] = R"(
EVENTS = {}
function add( text ) EVENTS[#EVENTS + 1] = text end
Runtime:addEventListener( "key", function( e ) add( "key " .. e.keyName .. " " .. e.phase ) end )
Runtime:addEventListener( "character", function( e ) add( "character " .. e.character ) end )
Runtime:addEventListener( "touch", function( e ) add( "touch " .. e.phase ) end )
function record( e )
    if e.phase == "editing" then
        add( string.format( "editing %d %d [%s] [%s] [%s]", e.startPosition, e.numDeleted, e.newCharacters,
                            e.oldText, e.text ) )
    else
        add( e.phase )
    end
end
)";

class NativeTextTest : public HostTest
{
protected:
    void SetUp() override
    {
        fGame.Write("main.lua", kPrelude);
        Launch(fGame.Path());
        RunFor(0.05);
    }

    // What an input method sends: text being composed, then committed.
    void Compose(const char* text)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = SDL_TEXTEDITING;
        std::strncpy(e.edit.text, text, sizeof(e.edit.text) - 1);
        fInput->HandleSDLEvent(e, 320.f, 480.f, 1.f);
    }
    void Commit(const char* text)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
        fInput->HandleSDLEvent(e, 320.f, 480.f, 1.f);
    }

    GameFolder fGame;
};

} // namespace

TEST_F(NativeTextTest, TypingIntoAFieldGivesTheEditingSequenceAndNoKeysToTheGame)
{
    ASSERT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
F:addEventListener( "userInput", record )
native.setKeyboardFocus( F )
)"));
    Replay("0.0 key down a\n0.01 key up a\n"
           "0.1 key down b shift\n0.11 key up b shift\n"
           "0.2 key down deleteBack\n0.21 key up deleteBack\n"
           "0.3 key down enter\n0.31 key up enter\n");
    RunFor(0.6);
    EXPECT_EQ("", Lua("native.setKeyboardFocus( nil )"));
    RunFor(0.1);
    EXPECT_EQ((Strings{ "began", "editing 1 0 [a] [] [a]", "editing 2 0 [B] [a] [aB]", "editing 2 1 [] [aB] [a]",
                        "submitted", "ended" }),
              Events());
    // Focus gone: keys reach the game again.
    ASSERT_EQ("", Lua("EVENTS = {}"));
    Replay("0.0 key down a\n0.01 key up a\n");
    RunFor(0.1);
    EXPECT_EQ((Strings{ "key a down", "character a", "key a up" }), Events());
}

// Only text fields and text boxes take the keyboard: focus given to a map
// view or to a display object that is no native view changes nothing.
TEST_F(NativeTextTest, FocusOnAMapOrAPlainObjectLeavesTheKeyboardWhereItIs)
{
    ASSERT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
F:addEventListener( "userInput", record )
M = native.newMapView( 160, 300, 100, 100 )
assert( M )
R = display.newRect( 10, 10, 10, 10 )
native.setKeyboardFocus( F )
)"));
    RunFor(0.05);
    for (const char* other : { "M", "R" })
    {
        SCOPED_TRACE(other);
        ASSERT_EQ("", Lua(std::string("EVENTS = {}; native.setKeyboardFocus( ") + other + " )"));
        Replay("0.0 key down a\n0.01 key up a\n");
        RunFor(0.1);
        EXPECT_EQ("", Lua("assert( EVENTS[1] and EVENTS[1]:match( '^editing' ) and #EVENTS == 1, "
                          "table.concat( EVENTS, ', ' ) )"));
    }
    ASSERT_EQ("", Lua("EVENTS = {}; native.setKeyboardFocus( nil )"));
    RunFor(0.1);
    EXPECT_EQ((Strings{ "ended" }), Events());
}

TEST_F(NativeTextTest, ACompositionShowsItsPreEditTextAndCommitsAsOneEdit)
{
    ASSERT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
F:addEventListener( "userInput", record )
native.setKeyboardFocus( F )
)"));
    RunFor(0.05);
    Compose("n");
    Compose("ni");
    RunFor(0.1);
    EXPECT_EQ("", Lua("assert( F.text == '' )"));
    Compose("");
    Commit("\xE4\xBD\xA0");
    RunFor(0.1);
    EXPECT_EQ((Strings{ "began", "editing 1 0 [\xE4\xBD\xA0] [] [\xE4\xBD\xA0]" }), Events());

    // No emoji: a symbol is refused, an accented letter taken.
    ASSERT_EQ("", Lua("F.inputType = 'no-emoji'; F.inputType = 'url'; assert( F.inputType == 'no-emoji' )"));
    Commit("\xF0\x9F\x98\x80");
    Commit("\xC3\xA9");
    RunFor(0.1);
    EXPECT_EQ((Strings{ "began", "editing 1 0 [\xE4\xBD\xA0] [] [\xE4\xBD\xA0]",
                        "editing 2 0 [\xC3\xA9] [\xE4\xBD\xA0] [\xE4\xBD\xA0\xC3\xA9]" }),
              Events());
}

TEST_F(NativeTextTest, SelectionsAreClampedAndNeverSplitAPair)
{
    ASSERT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
F.text = "hello"
local cases = { { 10, 2, 5, 5 }, { 3, 2, 2, 2 }, { -4, 2, 0, 2 }, { 1, 3, 1, 3 }, { 0/0, 1/0, 0, 0 },
                { 2, 0/0, 0, 0 }, { 1e300, 2, 5, 5 } }
for _, c in ipairs( cases ) do
    F:setSelection( c[1], c[2] )
    local a, b = F:getSelection()
    assert( a == c[3] and b == c[4], string.format( "%s %s gave %s %s", tostring( c[1] ), tostring( c[2] ), a, b ) )
end
-- a method of a text field given some other object does nothing
B = native.newTextBox( 160, 300, 200, 80 )
assert( select( "#", F.getSelection( B ) ) == 0 )
F.setSelection( B, 0, 0 ); F.setSelection( {}, 0, 0 ); F.setSelection( nil )
F.text = "a\240\159\152\128b"
F:setSelection( 2, 2 )
local a, b = F:getSelection()
assert( a == 1 and b == 1, a .. " " .. b )
F:setSelection( 2, 3 )
a, b = F:getSelection()
assert( a == 1 and b == 3, a .. " " .. b )
F.text = "\255bad"
assert( F.text == "\239\191\189bad" )
native.setKeyboardFocus( F )
F.text = "a\240\159\152\128b"
F:setSelection( 2, 2 )
)"));
    Replay("0.0 key down x\n0.01 key up x\n");
    RunFor(0.1);
    EXPECT_EQ("", Lua("assert( F.text == 'ax\\240\\159\\152\\128b', F.text )"));
}

TEST_F(NativeTextTest, KeysOfTheFieldAndTheBox)
{
    EXPECT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
B = native.newTextBox( 160, 300, 200, 80 )
assert( B.isEditable == false and F.isFontSizeScaled == true )
assert( F.isEditable == nil and B.isSecure == nil and B.inputType == nil )
F.size = "standard"; local standard = F.size
assert( standard > 1 )
F.size = 0.5; assert( math.abs( F.size - standard ) < 1e-3, F.size )
F.size = 30; assert( math.abs( F.size - 30 ) < 1e-3 )
for _, bad in ipairs{ 0/0, 1/0, -1/0, "big", 1e300 } do F.size = bad; assert( math.abs( F.size - standard ) < 1e-3 ) end
F.font = native.newFont( native.systemFontBold, 24 ); assert( math.abs( F.size - 24 ) < 1e-3 )
assert( type( F.font ) == "userdata" )
assert( not pcall( function() F.font = 12 end ) )
F.align = "center"; assert( F.align == "center" )
F.align = "bogus"; assert( F.align == "left" )
F.align = 7; assert( F.align == "left" )
F.inputType = "UIKeyboardTypeWebSearch"; assert( F.inputType == "UIKeyboardTypeWebSearch" )
F.inputType = {}; assert( F.inputType == "default" )
F.clearButtonMode = "UITextClearButtonModeAlways"; assert( F.clearButtonMode == "UITextClearButtonModeAlways" )
F.clearButtonMode = "sometimes"; assert( F.clearButtonMode == "UITextClearButtonModeNever" )
F.autocorrectionType = "UITextAutocorrectionTypeNo"; assert( F.autocorrectionType == "UITextAutocorrectionTypeNo" )
F.spellCheckingType = 1; assert( F.spellCheckingType == "UITextSpellCheckingTypeDefault" )
assert( math.abs( F.margin - 4 ) < 1e-6 )
assert( F.placeholder == nil )
F.placeholder = "Name"; assert( F.placeholder == "Name" )
F.placeholder = false; assert( F.placeholder == nil )
B.placeholder = "Write here"; assert( B.text == "" )
B.text = 42; assert( B.text == "42" )
B.text = {}; assert( B.text == "42" )
F.isSecure = true; assert( F.isSecure == true )
F.hasBackground = false; assert( F.hasBackground == false )
F:setTextColor( 1, 0, 0 ); F:setReturnKey( "done" )
)"));
}

TEST_F(NativeTextTest, AReadOnlyBoxTakesNoTypingAndAnEditableOneTakesLines)
{
    ASSERT_EQ("", Lua(R"(
B = native.newTextBox( 160, 300, 200, 80 )
B:addEventListener( "userInput", record )
native.setKeyboardFocus( B )
)"));
    Replay("0.0 key down a\n0.01 key up a\n");
    RunFor(0.1);
    ASSERT_EQ("", Lua("assert( B.text == '' ); B.isEditable = true"));
    Replay("0.0 key down a\n0.01 key up a\n0.1 key down enter\n0.11 key up enter\n");
    RunFor(0.3);
    EXPECT_EQ((Strings{ "began", "editing 1 0 [a] [] [a]", "editing 2 0 [\n] [a] [a\n]" }), Events());
}

TEST_F(NativeTextTest, ATouchOnTheFieldFocusesItAndADoubleTapKeepsPendingEdits)
{
    ASSERT_EQ("", Lua(R"(
system.setTapDelay( 0.3 )
F = native.newTextField( 160, 100, 200, 40 )
F:addEventListener( "userInput", record )
Runtime:addEventListener( "tap", function( e ) add( "tap " .. e.numTaps ) end )
)"));
    RunFor(0.05);
    Replay("0.0 click 160 100\n"
           "0.1 key down a\n0.1 key up a\n"
           "0.11 click 20 400\n0.12 click 20 400\n");
    RunFor(0.8);
    EXPECT_EQ((Strings{ "began", "touch began", "touch ended", "touch began", "touch ended",
                        "editing 1 0 [a] [] [a]", "tap 2" }),
              Events());
}

TEST_F(NativeTextTest, PreEditTextIsDrawnAndARemovedFieldTakesNothing)
{
    ASSERT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
F:addEventListener( "userInput", record )
native.setKeyboardFocus( F )
)"));
    RunFor(0.05);
    auto dark = [this]() {
        int count = 0;
        for (int y = 85; y < 115; ++y)
        {
            for (int x = 65; x < 160; ++x)
            {
                count += (ScreenPixel(x, y) & 0xff) < 0x80;
            }
        }
        return count;
    };
    const int before = dark();
    Compose("wxyz");
    RunFor(0.05);
    EXPECT_GT(dark(), before + 40) << "the pre-edit text shows";
    Compose("");
    RunFor(0.05);
    EXPECT_LT(dark(), before + 10);

    // Typed, then removed before its editing event is due: the event is
    // dropped, and the methods kept from before find no object.
    Replay("0.0 key down a\n0.0 key up a\n");
    RunFor(0.01);
    ASSERT_EQ("", Lua(R"(
SEL, GET = F.setSelection, F.getSelection
F:removeSelf(); F = nil
)"));
    RunFor(0.2);
    EXPECT_EQ("", Lua(R"(
collectgarbage()
SEL( {}, 1, 2 ); assert( select( "#", GET( {} ) ) == 0 )
native.setKeyboardFocus( nil ); native.setKeyboardFocus( {} ); native.setKeyboardFocus( 5 )
)"));
    RunFor(0.1);
    EXPECT_EQ((Strings{ "began" }), Events());
}

TEST_F(NativeTextTest, TheClipboardNeverGetsASecureFieldsText)
{
    // A window system of SDL's own with no screen: its clipboard works.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_SetClipboardText("before");
    ASSERT_EQ("", Lua(R"(
S = native.newTextField( 160, 100, 200, 40 ); S.isSecure = true; S.text = "hidden"
P = native.newTextField( 160, 200, 200, 40 ); P.text = "plain"
P:addEventListener( "userInput", record )
native.setKeyboardFocus( S )
)"));
    Replay("0.0 key down a ctrl\n0.0 key up a ctrl\n0.01 key down c ctrl\n0.01 key up c ctrl\n"
           "0.02 key down x ctrl\n0.02 key up x ctrl\n");
    RunFor(0.1);
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ("before", clip);
    SDL_free(clip);
    EXPECT_EQ("", Lua("assert( S.text == 'hidden' ); native.setKeyboardFocus( P )"));
    Replay("0.0 key down a ctrl\n0.0 key up a ctrl\n0.01 key down c ctrl\n0.01 key up c ctrl\n"
           "0.02 key down v ctrl\n0.02 key up v ctrl\n0.2 key down v ctrl\n0.2 key up v ctrl\n");
    RunFor(0.4);
    clip = SDL_GetClipboardText();
    EXPECT_STREQ("plain", clip);
    SDL_free(clip);
    EXPECT_EQ("", Lua("assert( P.text == 'plainplain', P.text )"));
    EXPECT_EQ((Strings{ "began", "editing 1 5 [plain] [plain] [plain]", "editing 6 0 [plain] [plain] [plainplain]" }),
              Events());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}

namespace {

// Event-script lines for keys written as "x", "shift+left" or
// "ctrl+shift+z": each key down and up, a tenth of a second apart.
// "click@X,Y" is a click of the left mouse button there and
// "drag@X,Y>X2,Y2" a press there dragged to the second point, with the
// modifiers held as keys have them ("shift+click@270,100").
std::string KeyLines(const std::string& keys)
{
    std::istringstream in(keys);
    std::string out;
    double t = 0.0;
    for (std::string token; in >> token; t += 0.1)
    {
        std::string modifiers;
        for (size_t plus; (plus = token.find('+')) != std::string::npos && plus + 1 < token.size();)
        {
            modifiers += " " + token.substr(0, plus);
            token = token.substr(plus + 1);
        }
        char line[240];
        int x = 0, y = 0, x2 = 0, y2 = 0;
        if (4 == std::sscanf(token.c_str(), "drag@%d,%d>%d,%d", &x, &y, &x2, &y2))
        {
            std::snprintf(line, sizeof(line),
                          "%.2f mouse down left %d %d%s\n%.2f mouse move %d %d%s\n%.2f mouse up left %d %d%s\n", t, x,
                          y, modifiers.c_str(), t + 0.02, x2, y2, modifiers.c_str(), t + 0.04, x2, y2,
                          modifiers.c_str());
        }
        else if (2 == std::sscanf(token.c_str(), "click@%d,%d", &x, &y))
        {
            std::snprintf(line, sizeof(line), "%.2f mouse down left %d %d%s\n%.2f mouse up left %d %d%s\n", t, x, y,
                          modifiers.c_str(), t + 0.01, x, y, modifiers.c_str());
        }
        else
        {
            std::snprintf(line, sizeof(line), "%.2f key down %s%s\n%.2f key up %s%s\n", t, token.c_str(),
                          modifiers.c_str(), t + 0.01, token.c_str(), modifiers.c_str());
        }
        out += line;
    }
    return out;
}

size_t KeyCount(const std::string& keys)
{
    std::istringstream in(keys);
    size_t n = 0;
    for (std::string token; in >> token;)
    {
        ++n;
    }
    return n;
}

} // namespace

// The editing keys of a field and a box (the box's lines are short: none
// wraps), from a text and a selection to the text, the selection and the
// editing events the game hears. Every change, undo and redo included,
// arrives as typing does; moving and selecting make no event.
TEST_F(NativeTextTest, EditingKeysGiveTheTextTheSelectionAndTheEvents)
{
    const struct
    {
        const char* what;
        bool box;
        const char* text;
        int start, end; // the selection before the keys
        const char* keys;
        const char* expected;
        int expectedStart, expectedEnd;
        Strings events;
        const char* lua = ""; // run before the view takes the keyboard
    } kCases[] = {
        { "Delete takes the character after the caret", false, "hello", 0, 0, "deleteForward", "ello", 0, 0,
          { "editing 1 1 [] [hello] [ello]" } },
        { "Delete at the end takes nothing", false, "hello", 5, 5, "deleteForward", "hello", 5, 5, {} },
        { "Delete takes the selection", false, "hello", 1, 3, "deleteForward", "hlo", 1, 1,
          { "editing 2 2 [] [hello] [hlo]" } },
        { "Delete joins a box's lines", true, "abc\ndef", 3, 3, "deleteForward", "abcdef", 3, 3,
          { "editing 4 1 [] [abc\ndef] [abcdef]" } },
        { "Home and End go to a field's ends", false, "hello", 2, 2, "home x end y", "xhelloy", 7, 7,
          { "editing 1 0 [x] [hello] [xhello]", "editing 7 0 [y] [xhello] [xhelloy]" } },
        { "Up and Down go to a field's ends", false, "hello", 2, 2, "up x down y", "xhelloy", 7, 7,
          { "editing 1 0 [x] [hello] [xhello]", "editing 7 0 [y] [xhello] [xhelloy]" } },
        { "Shift+Left twice selects two characters that typing replaces", false, "hello", 5, 5,
          "shift+left shift+left z", "helz", 4, 4, { "editing 4 2 [z] [hello] [helz]" } },
        { "Shift+Home selects to the start", false, "hello", 3, 3, "shift+home", "hello", 0, 3, {} },
        { "Shift+End then Shift+Left moves the selection's end back", false, "hello", 1, 1, "shift+end shift+left",
          "hello", 1, 4, {} },
        { "a selection made leftwards shrinks from its start", false, "hello", 4, 4,
          "shift+left shift+left shift+left shift+right", "hello", 2, 4, {} },
        { "Shift+Down selects to a field's end", false, "hello", 2, 2, "shift+down", "hello", 2, 5, {} },
        { "Left collapses a selection to its start", false, "hello", 1, 4, "left", "hello", 1, 1, {} },
        { "Right collapses a selection to its end", false, "hello", 1, 4, "right", "hello", 4, 4, {} },
        { "Down goes to the same column of the next line", true, "abc\nabc\nabc", 2, 2, "down", "abc\nabc\nabc", 6,
          6, {} },
        { "Up and Down keep the column they started at", true, "abcdef\nab\nabcdef", 5, 5, "down down",
          "abcdef\nab\nabcdef", 15, 15, {} },
        { "Up on the first line goes to the text's start", true, "abc\nabc", 1, 1, "up", "abc\nabc", 0, 0, {} },
        { "Down on the last line goes to the text's end", true, "abc\nabc", 5, 5, "down", "abc\nabc", 7, 7, {} },
        { "Shift+Down selects down a line", true, "abc\nabc", 1, 1, "shift+down", "abc\nabc", 1, 5, {} },
        { "Home and End keep to a box's line", true, "abc\ndef\nghi", 5, 5, "home x end y", "abc\nxdefy\nghi", 9,
          9,
          { "editing 5 0 [x] [abc\ndef\nghi] [abc\nxdef\nghi]",
            "editing 9 0 [y] [abc\nxdef\nghi] [abc\nxdefy\nghi]" } },
        { "Ctrl+Home and Ctrl+End go to a box's ends", true, "abc\ndef", 5, 5, "ctrl+home x ctrl+end y",
          "xabc\ndefy", 9, 9,
          { "editing 1 0 [x] [abc\ndef] [xabc\ndef]", "editing 9 0 [y] [xabc\ndef] [xabc\ndefy]" } },
        { "Ctrl+Shift+Home selects to a box's start", true, "abc\ndef", 5, 5, "ctrl+shift+home", "abc\ndef", 0, 5,
          {} },
        { "Ctrl+Z undoes a run of typing at once", false, "", 0, 0, "a b c ctrl+z", "", 0, 0,
          { "editing 1 0 [a] [] [a]", "editing 2 0 [b] [a] [ab]", "editing 3 0 [c] [ab] [abc]",
            "editing 1 3 [] [abc] []" } },
        { "Ctrl+Shift+Z redoes it", false, "", 0, 0, "a b ctrl+z ctrl+shift+z", "ab", 2, 2,
          { "editing 1 0 [a] [] [a]", "editing 2 0 [b] [a] [ab]", "editing 1 2 [] [ab] []",
            "editing 1 0 [ab] [] [ab]" } },
        { "Ctrl+Y redoes too, once", false, "", 0, 0, "a ctrl+z ctrl+y ctrl+y", "a", 1, 1,
          { "editing 1 0 [a] [] [a]", "editing 1 1 [] [a] []", "editing 1 0 [a] [] [a]" } },
        { "a run of Backspace comes back at once, the caret where it was", false, "hello", 5, 5,
          "deleteBack deleteBack ctrl+z", "hello", 5, 5,
          { "editing 5 1 [] [hello] [hell]", "editing 4 1 [] [hell] [hel]", "editing 4 0 [lo] [hel] [hello]" } },
        { "a run of Delete comes back at once", false, "hello", 1, 1, "deleteForward deleteForward ctrl+z", "hello",
          1, 1, { "editing 2 1 [] [hello] [hllo]", "editing 2 1 [] [hllo] [hlo]", "editing 2 0 [el] [hlo] [hello]" } },
        { "moving the caret ends a step", false, "", 0, 0, "a b left c ctrl+z", "ab", 1, 1,
          { "editing 1 0 [a] [] [a]", "editing 2 0 [b] [a] [ab]", "editing 2 0 [c] [ab] [acb]",
            "editing 2 1 [] [acb] [ab]" } },
        { "undoing a replaced selection selects it again", false, "hello", 0, 5, "x ctrl+z", "hello", 0, 5,
          { "editing 1 5 [x] [hello] [x]", "editing 1 1 [hello] [x] [hello]" } },
        { "typing after an undo leaves nothing to redo", false, "", 0, 0, "a ctrl+z b ctrl+shift+z", "b", 1, 1,
          { "editing 1 0 [a] [] [a]", "editing 1 1 [] [a] []", "editing 1 0 [b] [] [b]" } },
        { "Ctrl+Z with nothing typed does nothing", false, "hello", 5, 5, "ctrl+z ctrl+y", "hello", 5, 5, {} },
        { "Return is typing in a box and undoes with it", true, "", 0, 0, "a enter b ctrl+z", "", 0, 0,
          { "editing 1 0 [a] [] [a]", "editing 2 0 [\n] [a] [a\n]", "editing 3 0 [b] [a\n] [a\nb]",
            "editing 1 3 [] [a\nb] []" } },

        // Word by word: Ctrl+Left to the start of the word before the
        // caret, Ctrl+Right to the end of the word after it, over spaces,
        // punctuation and line breaks.
        { "Ctrl+Left goes to the start of each word before the caret", false, "one two, three", 14, 14,
          "ctrl+left ctrl+left x", "one xtwo, three", 5, 5, { "editing 5 0 [x] [one two, three] [one xtwo, three]" } },
        { "Ctrl+Right goes to the end of each word after the caret", false, "one two, three", 0, 0,
          "ctrl+right ctrl+right x", "one twox, three", 8, 8,
          { "editing 8 0 [x] [one two, three] [one twox, three]" } },
        { "Ctrl+Left and Ctrl+Right stop at the text's ends", false, "  one  ", 3, 3,
          "ctrl+left ctrl+left x ctrl+right ctrl+right y", "x  one  y", 9, 9,
          { "editing 1 0 [x] [  one  ] [x  one  ]", "editing 9 0 [y] [x  one  ] [x  one  y]" } },
        { "Ctrl+Shift+Left selects word by word", false, "one two three", 13, 13, "ctrl+shift+left ctrl+shift+left",
          "one two three", 4, 13, {} },
        { "Ctrl+Shift+Left takes back what Ctrl+Shift+Right selected", false, "one two three", 0, 0,
          "ctrl+shift+right ctrl+shift+right ctrl+shift+left", "one two three", 0, 4, {} },
        { "Ctrl+Left leaves a selection from its start", false, "one two three", 5, 10, "ctrl+left", "one two three",
          4, 4, {} },
        { "Ctrl+Right leaves a selection from its end", false, "one two three", 1, 5, "ctrl+right", "one two three",
          7, 7, {} },
        { "Ctrl+Left and Ctrl+Right cross a box's line breaks", true, "abc\ndef", 4, 4, "ctrl+left x ctrl+right y",
          "xabcy\ndef", 5, 5,
          { "editing 1 0 [x] [abc\ndef] [xabc\ndef]", "editing 5 0 [y] [xabc\ndef] [xabcy\ndef]" } },
        { "a secure field shows no words: Ctrl+Left goes to its start", false, "two words", 5, 5, "ctrl+left x",
          "xtwo words", 1, 1, { "editing 1 0 [x] [two words] [xtwo words]" }, "V.isSecure = true" },
        { "a secure field's Ctrl+Shift+Right selects to its end", false, "two words", 2, 2, "ctrl+shift+right",
          "two words", 2, 9, {}, "V.isSecure = true" },
        { "Ctrl+Backspace deletes the word before the caret", false, "one two three", 7, 7, "ctrl+deleteBack",
          "one  three", 4, 4, { "editing 5 3 [] [one two three] [one  three]" } },
        { "Ctrl+Backspace after spaces deletes them with the word", false, "one two  ", 9, 9, "ctrl+deleteBack",
          "one ", 4, 4, { "editing 5 5 [] [one two  ] [one ]" } },
        { "Ctrl+Delete deletes to the end of the next word", false, "one two three", 3, 3, "ctrl+deleteForward",
          "one three", 3, 3, { "editing 4 4 [] [one two three] [one three]" } },
        { "Ctrl+Backspace deletes a selection as it is", false, "one two three", 1, 2, "ctrl+deleteBack",
          "oe two three", 1, 1, { "editing 2 1 [] [one two three] [oe two three]" } },
        { "Ctrl+Backspace at the start and Ctrl+Delete at the end delete nothing", false, "one", 0, 0,
          "ctrl+deleteBack ctrl+end ctrl+deleteForward", "one", 3, 3, {} },
        { "a run of Ctrl+Backspace comes back at once", false, "one two three", 13, 13,
          "ctrl+deleteBack ctrl+deleteBack ctrl+z", "one two three", 13, 13,
          { "editing 9 5 [] [one two three] [one two ]", "editing 5 4 [] [one two ] [one ]",
            "editing 5 0 [two three] [one ] [one two three]" } },
        { "a secure field's Ctrl+Backspace deletes to its start", false, "two words", 5, 5, "ctrl+deleteBack",
          "ords", 0, 0, { "editing 1 5 [] [two words] [ords]" }, "V.isSecure = true" },
        { "a secure field's Ctrl+Delete deletes to its end", false, "two words", 5, 5, "ctrl+deleteForward",
          "two w", 5, 5, { "editing 6 4 [] [two words] [two w]" }, "V.isSecure = true" },
        { "a read-only box refuses word deletes but moves by words", true, "one two", 3, 3,
          "ctrl+deleteBack ctrl+deleteForward ctrl+right", "one two", 7, 7, {}, "V.isEditable = false" },

        // Page Up and Page Down: the box (100 pixels high, lines of about
        // 20) shows five lines; a page moves the caret five lines and the
        // text as far, so that a click on the top line then lands on the
        // line the caret went to.
        { "Page Down goes the box's height down", true, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 0, 0,
          "pageDown", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 10, 10, {} },
        { "Page Down scrolls the text as far as the caret went", true, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12",
          0, 0, "pageDown click@41,262", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 10, 10, {} },
        { "Page Down keeps the column", true, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 1, 1,
          "pageDown pageDown", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 22, 22, {} },
        { "Page Down on the last page goes to the end", true, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 1, 1,
          "pageDown pageDown pageDown", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 26, 26, {} },
        { "Page Up comes back a page, and at the first page goes to the start", true,
          "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 21, 21, "pageUp x pageUp pageUp y",
          "y1\n2\n3\n4\n5\nx6\n7\n8\n9\n10\n11\n12", 1, 1,
          { "editing 11 0 [x] [1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12] [1\n2\n3\n4\n5\nx6\n7\n8\n9\n10\n11\n12]",
            "editing 1 0 [y] [1\n2\n3\n4\n5\nx6\n7\n8\n9\n10\n11\n12] [y1\n2\n3\n4\n5\nx6\n7\n8\n9\n10\n11\n12]" } },
        { "Shift+Page Down selects a page", true, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 0, 0,
          "shift+pageDown", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 0, 10, {} },
        { "Page Up and Page Down go to a field's ends", false, "hello", 2, 2, "pageUp x pageDown y", "xhelloy", 7, 7,
          { "editing 1 0 [x] [hello] [xhello]", "editing 7 0 [y] [xhello] [xhelloy]" } },
        { "Shift+Page Up selects to a field's start", false, "hello", 2, 2, "shift+pageUp", "hello", 0, 2, {} },

        // Shift with a click (the field spans x 40..280 at y 100, its text
        // starting at 44; the box's second line lies about y 274..294):
        // the selection reaches from its fixed end to the clicked
        // character, and a Shift-drag moves its far end on.
        { "Shift+click selects from the caret to the click", false, "hello world", 3, 3, "shift+click@270,100",
          "hello world", 3, 11, {} },
        { "Shift+click keeps the selection's fixed end", false, "hello world", 2, 5,
          "shift+click@270,100 shift+click@41,100", "hello world", 0, 2, {} },
        { "Shift+click extends a selection made leftwards from its fixed end", false, "hello world", 8, 8,
          "shift+left shift+left shift+click@41,100", "hello world", 0, 8, {} },
        { "typing replaces what Shift+click selected", false, "hello world", 5, 5, "shift+click@270,100 x", "hellox",
          6, 6, { "editing 6 6 [x] [hello world] [hellox]" } },
        { "a Shift-drag selects from the caret, not from the press", false, "hello world", 5, 5,
          "shift+drag@41,100>270,100", "hello world", 5, 11, {} },
        { "a click without Shift puts the caret down again", false, "hello world", 3, 3,
          "shift+click@270,100 click@41,100", "hello world", 0, 0, {} },
        { "Shift+click on a box's line", true, "abc\ndef\nghi", 1, 1, "shift+click@270,284", "abc\ndef\nghi", 1, 7,
          {} },
        { "Shift+click in a secure field", false, "two words", 2, 2, "shift+click@270,100", "two words", 2, 9, {},
          "V.isSecure = true" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        char setup[512];
        std::snprintf(setup, sizeof(setup), R"(
V = %s
V.text = "%s"
V.isEditable = true
%s
V:addEventListener( "userInput", record )
native.setKeyboardFocus( V )
V:setSelection( %d, %d )
EVENTS = {}
)",
                      c.box ? "native.newTextBox( 160, 300, 240, 100 )" : "native.newTextField( 160, 100, 240, 40 )",
                      std::regex_replace(c.text, std::regex("\n"), "\\n").c_str(), c.lua, c.start, c.end);
        ASSERT_EQ("", Lua(setup));
        Replay(KeyLines(c.keys));
        RunFor(0.1 * KeyCount(c.keys) + 0.1);
        std::snprintf(setup, sizeof(setup), R"(
local a, b = V:getSelection()
assert( V.text == "%s", "text: " .. V.text )
assert( a == %d and b == %d, "selection: " .. a .. " " .. b )
)",
                      std::regex_replace(c.expected, std::regex("\n"), "\\n").c_str(), c.expectedStart,
                      c.expectedEnd);
        EXPECT_EQ("", Lua(setup));
        EXPECT_EQ(c.events, Events());
        ASSERT_EQ("", Lua("native.setKeyboardFocus( nil ); V:removeSelf(); V = nil"));
        if (std::strchr(c.keys, '@'))
        {
            // The next case's first click is a click of its own, not the
            // second of a double click.
            RunFor(Kel::KitInput::kMultiTapInterval + 0.05);
        }
    }
}

// Undo and the keys that change text go the way typing goes: setting the
// text from the game forgets what there was to undo, and a box made
// read-only refuses them all, with no event.
TEST_F(NativeTextTest, UndoForgetsWhatCameBeforeTheGamesTextAndAReadOnlyBoxRefusesEveryChange)
{
    ASSERT_EQ("", Lua(R"(
B = native.newTextBox( 160, 300, 200, 80 ); B.isEditable = true
B:addEventListener( "userInput", record )
native.setKeyboardFocus( B )
)"));
    Replay(KeyLines("a b"));
    RunFor(0.3);
    ASSERT_EQ("", Lua("assert( B.text == 'ab' ); B.text = 'new'"));
    Replay(KeyLines("ctrl+z x"));
    RunFor(0.3);
    ASSERT_EQ("", Lua("assert( B.text == 'newx', B.text ); B.isEditable = false"));
    Replay(KeyLines("ctrl+z deleteBack home deleteForward y ctrl+a ctrl+x enter"));
    RunFor(1.0);
    ASSERT_EQ("", Lua("assert( B.text == 'newx', B.text ); B.isEditable = true"));
    Replay(KeyLines("ctrl+z"));
    RunFor(0.2);
    EXPECT_EQ("", Lua("assert( B.text == 'new', B.text )"));
    EXPECT_EQ((Strings{ "began", "editing 1 0 [a] [] [a]", "editing 2 0 [b] [a] [ab]", "editing 4 0 [x] [new] [newx]",
                        "editing 4 1 [] [newx] [new]" }),
              Events());
}

// Text being composed at the end of a field that its text overflows shows,
// scrolled into sight with the caret after it.
TEST_F(NativeTextTest, PreEditTextAtTheEndOfALongFieldShows)
{
    ASSERT_EQ("", Lua(R"(
F = native.newTextField( 160, 100, 200, 40 )
F.text = string.rep( "-", 60 )
native.setKeyboardFocus( F )
)"));
    RunFor(0.05);
    // Ink at least ten rows tall in the field's right half: letters, not
    // hyphens.
    auto tall = [this]() {
        int best = 0, run = 0;
        for (int y = 82; y < 118; ++y)
        {
            bool ink = false;
            for (int x = 160; x < 256 && !ink; ++x)
            {
                ink = (ScreenPixel(x, y) & 0xff) < 0x80;
            }
            run = ink ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    EXPECT_LE(tall(), 3);
    Compose("WWW");
    RunFor(0.05);
    EXPECT_GE(tall(), 10) << "the pre-edit text shows";
    Compose("");
    RunFor(0.05);
    EXPECT_LE(tall(), 3);
}

namespace {

// A 200 x 100 editable box B holding the text, focused with the caret at
// its start, and caret() to read where the caret is.
std::string FocusedBox(const std::string& text)
{
    return "B = native.newTextBox( 160, 300, 200, 100 ); B.isEditable = true\n"
           "B.text = \"" + text + "\"\n"
           "native.setKeyboardFocus( B )\n"
           "B:setSelection( 0, 0 )\n"
           "function caret() local a, b = B:getSelection(); assert( a == b, a .. \" \" .. b ); return a end\n";
}

} // namespace

// In a box whose text wraps, Home and End keep to the line as it is drawn:
// End stops before the space the line wraps after, whose far side starts
// the next line; Up from there goes back to the text's start.
TEST_F(NativeTextTest, HomeEndUpAndDownFollowWrappedLines)
{
    ASSERT_EQ("", Lua(FocusedBox("the quick brown fox jumps over the lazy dog")));
    Replay(KeyLines("end"));
    RunFor(0.2);
    ASSERT_EQ("", Lua(R"(
K = caret()
assert( K > 3 and K < 30 and B.text:sub( K + 1, K + 1 ) == " ", K )
)"));
    Replay(KeyLines("right end home"));
    RunFor(0.4);
    ASSERT_EQ("", Lua("assert( caret() == K + 1, caret() )"));
    Replay(KeyLines("up shift+end"));
    RunFor(0.3);
    EXPECT_EQ("", Lua("local a, b = B:getSelection(); assert( a == 0 and b == K, a .. ' ' .. b )"));
    Replay(KeyLines("down down down"));
    RunFor(0.4);
    EXPECT_EQ("", Lua("assert( caret() == #B.text, caret() )"));
}

// The lines a key finds follow the box's font size and width as they
// change: End from the text's start stops further on a line of smaller
// letters, and further again on a wider box.
TEST_F(NativeTextTest, LinesFollowTheBoxsFontSizeAndWidth)
{
    ASSERT_EQ("", Lua(FocusedBox("the quick brown fox jumps over the lazy dog and runs far away past the barn")));
    Replay(KeyLines("end"));
    RunFor(0.2);
    ASSERT_EQ("", Lua("K1 = caret(); assert( K1 > 3 and K1 < 40, K1 )"));
    ASSERT_EQ("", Lua("B.size = 9; B:setSelection( 0, 0 )"));
    RunFor(0.1);
    Replay(KeyLines("end"));
    RunFor(0.2);
    ASSERT_EQ("", Lua("K2 = caret(); assert( K2 > K1 and K2 < #B.text, K1 .. ' ' .. K2 )"));
    ASSERT_EQ("", Lua("B.width = 300; B:setSelection( 0, 0 )"));
    RunFor(0.1);
    Replay(KeyLines("end"));
    RunFor(0.2);
    EXPECT_EQ("", Lua("local K3 = caret(); assert( K3 > K2, K2 .. ' ' .. K3 )"));
}

// The same text views in the zolvin player, headless with an event script:
// the clear button of each mode in its screenshots, a tap on it, and where
// clicks put the caret and drags the selection, shown by what is typed next.
namespace {

using Kel::Test::PngPixels;

// Prints "INPUT NAME PHASE ..." for the userInput events of a text view
// (the selection with "began", the event's fields with "editing", line
// breaks as "|"), and "TEXT NAME text" for each view at the end.
const char kTextPlayerPrelude[] = R"(
display.setDefault( "background", 0.2, 0.2, 0.2 )
VIEWS = {}
local function bar( s ) return ( tostring( s ):gsub( "\n", "|" ) ) end
function watch( name, view )
    VIEWS[#VIEWS + 1] = { name, view }
    view:addEventListener( "userInput", function( e )
        if e.phase == "began" then
            local a, b = view:getSelection()
            print( string.format( "INPUT %s began %d %d", name, a, b ) )
        elseif e.phase == "editing" then
            print( string.format( "INPUT %s editing %d %d [%s] [%s] [%s]", name, e.startPosition, e.numDeleted,
                                  bar( e.newCharacters ), bar( e.oldText ), bar( e.text ) ) )
        else
            print( "INPUT " .. name .. " " .. e.phase )
        end
    end )
    return view
end
Runtime:addEventListener( "system", function( e )
    if e.type == "applicationExit" then
        for _, v in ipairs( VIEWS ) do print( "TEXT " .. v[1] .. " " .. bar( v[2].text ) ) end
    end
end )
)";

// Runs the game (the prelude, then main) with the event script; its exit
// status and output, and the screenshot in shot.
RunResult RunTextGame(const GameFolder& game, const std::string& main, const std::string& events, int frames,
                      PngPixels* shot = nullptr)
{
    game.Write("main.lua", std::string(kTextPlayerPrelude) + main);
    game.Write("events.txt", events);
    const std::string path = game.Path() + "/shot.png";
    RunResult r = RunZolvin("--headless --frames " + std::to_string(frames) + " --events " + game.Path() +
                            "/events.txt --screenshot " + path + " " + game.Path());
    if (shot)
    {
        EXPECT_TRUE(shot->Read(path)) << r.output;
    }
    return r;
}

Strings OutputLines(const std::string& output, const std::string& prefix)
{
    Strings out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        if (0 == line.compare(0, prefix.size(), prefix))
        {
            out.push_back(line);
        }
    }
    return out;
}

bool IsGrey(uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return r > 110 && r < 175 && std::abs(r - g) < 8 && std::abs(b - r) < 16;
}

bool IsWhite(uint32_t rgb)
{
    return ((rgb >> 16) & 0xff) > 240 && ((rgb >> 8) & 0xff) > 240 && (rgb & 0xff) > 240;
}

// The caret's columns in row y between x0 and x1: its blue.
std::vector<int> CaretColumns(const PngPixels& shot, int y, int x0, int x1)
{
    std::vector<int> columns;
    for (int x = x0; x < x1; ++x)
    {
        const uint32_t p = shot.At(x, y);
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        if (b > 200 && r < 100 && g > 60 && g < 150)
        {
            columns.push_back(x);
        }
    }
    return columns;
}

} // namespace

// Four fields holding text, one of each mode, and one of mode "always"
// that is empty; each run gives the keyboard to another field (or none).
// The button is a grey disc at the field's right end (the field's white
// there otherwise): "while editing" shows it on the field with the
// keyboard only, "unless editing" on the others, "always" on all that hold
// text, "never" nowhere.
TEST(NativeTextPlayer, TheClearButtonShowsByItsModeWhileTheFieldHoldsText)
{
    const char* const kModes[] = { "UITextClearButtonModeNever", "UITextClearButtonModeWhileEditing",
                                   "UITextClearButtonModeUnlessEditing", "UITextClearButtonModeAlways" };
    for (int focused = -1; focused < 4; ++focused)
    {
        SCOPED_TRACE("keyboard with field " + std::to_string(focused + 1));
        std::string main = "FIELDS = {}\n";
        for (int i = 0; i < 5; ++i)
        {
            main += "FIELDS[" + std::to_string(i + 1) + "] = native.newTextField( 160, " + std::to_string(40 + 50 * i) +
                    ", 240, 36 )\n";
            main += "FIELDS[" + std::to_string(i + 1) + "].clearButtonMode = '" + kModes[i < 4 ? i : 3] + "'\n";
            main += "FIELDS[" + std::to_string(i + 1) + "].text = " + (i < 4 ? "'hello world'\n" : "''\n");
        }
        if (focused >= 0)
        {
            main += "native.setKeyboardFocus( FIELDS[" + std::to_string(focused + 1) + "] )\n";
        }
        GameFolder game;
        PngPixels shot;
        const RunResult r = RunTextGame(game, main, "", 3, &shot);
        ASSERT_EQ(0, r.status) << r.output;
        for (int i = 0; i < 5; ++i)
        {
            const bool editing = i == focused;
            const bool shows = i < 4 && (3 == i || (1 == i && editing) || (2 == i && !editing));
            // The disc's centre is 4 + 9.5 points in from the field's right
            // end (280); above its cross, the disc alone.
            const int y = 40 + 50 * i;
            const uint32_t disc = shot.At(266, y - 6);
            EXPECT_TRUE(shows ? IsGrey(disc) : IsWhite(disc))
                << kModes[i < 4 ? i : 3] << (i < 4 ? "" : " (empty)") << ": " << std::hex << disc;
            if (shows)
            {
                EXPECT_TRUE(IsWhite(shot.At(266, y)) || IsWhite(shot.At(267, y))) << "the cross at the disc's centre";
                EXPECT_TRUE(IsWhite(shot.At(266, y - 12))) << "the disc's edge";
            }
        }
    }
}

// A tap on the clear button gives the field the keyboard and clears it
// with an editing event; a press on it that slides off before it lifts
// does nothing. A click in a field puts the caret at the character there,
// where typing then goes; a drag over a text box's lines, and backwards
// over a field, selects, and typing replaces the selection.
TEST(NativeTextPlayer, TheClearButtonClearsAndClicksAndDragsPlaceTheCaretAndSelect)
{
    GameFolder game;
    const RunResult r = RunTextGame(game, R"(
F = watch( "F", native.newTextField( 160, 40, 240, 36 ) ); F.text = "hello world"
F.clearButtonMode = "UITextClearButtonModeAlways"
H = watch( "H", native.newTextField( 160, 90, 240, 36 ) ); H.text = "keep"
H.clearButtonMode = "UITextClearButtonModeUnlessEditing"
G = watch( "G", native.newTextField( 160, 140, 240, 36 ) ); G.text = "abcdef"
B = watch( "B", native.newTextBox( 160, 300, 240, 100 ) ); B.text = "one\ntwo\nthree"; B.isEditable = true
)",
                                    "0.1 down mouse 266 90\n0.15 move mouse 150 90\n0.2 up mouse 150 90\n"
                                    "0.3 click 266 40\n"
                                    "0.5 click 74 140\n0.6 key down x\n0.61 key up x\n"
                                    "0.8 down mouse 56 264\n0.85 move mouse 60 285\n0.9 move mouse 70 304\n"
                                    "0.95 up mouse 70 304\n1.0 key down y\n1.01 key up y\n"
                                    "1.2 down mouse 250 140\n1.25 move mouse 70 140\n1.3 up mouse 70 140\n"
                                    "1.4 key down z\n1.41 key up z\n",
                                    60);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(OutputLines(r.output, "INPUT H").empty()) << r.output;
    EXPECT_EQ((Strings{ "INPUT F began 11 11", "INPUT F editing 1 11 [] [hello world] []", "INPUT F ended" }),
              OutputLines(r.output, "INPUT F"));

    // The click at x 74 lands inside "abcdef" (which starts at x 44); the
    // typed x goes where the caret went.
    const Strings g = OutputLines(r.output, "INPUT G");
    ASSERT_EQ(5u, g.size()) << r.output;
    int k = -1, k2 = -1, a = -1, b = -1;
    ASSERT_EQ(2, sscanf(g[0].c_str(), "INPUT G began %d %d", &k, &k2)) << g[0];
    EXPECT_EQ(k, k2);
    ASSERT_TRUE(k > 0 && k < 6) << g[0];
    const std::string typed = std::string("abcdef").insert(k, "x");
    EXPECT_EQ("INPUT G editing " + std::to_string(k + 1) + " 0 [x] [abcdef] [" + typed + "]", g[1]);
    EXPECT_EQ("INPUT G ended", g[2]);
    // Pressed beyond its end (the caret there), dragged back into it.
    EXPECT_EQ("INPUT G began 7 7", g[3]);
    ASSERT_EQ(2, sscanf(g[4].c_str(), "INPUT G editing %d %d", &a, &b)) << g[4];
    const int from = a - 1;
    ASSERT_TRUE(from > 0 && from < 7 && 7 - from == b) << g[4];
    EXPECT_EQ("INPUT G editing " + std::to_string(a) + " " + std::to_string(b) + " [z] [" + typed + "] [" +
                  typed.substr(0, from) + "z]",
              g[4]);

    // From inside "one" to inside "three", two lines down.
    const Strings box = OutputLines(r.output, "INPUT B");
    ASSERT_EQ(3u, box.size()) << r.output;
    EXPECT_EQ(0u, box[0].find("INPUT B began ")) << box[0];
    ASSERT_EQ(2, sscanf(box[1].c_str(), "INPUT B editing %d %d", &a, &b)) << box[1];
    const int start = a - 1, end = a - 1 + b;
    EXPECT_TRUE(start > 0 && start < 3 && end > 8 && end < 13) << box[1];
    const std::string old = "one|two|three";
    EXPECT_EQ("INPUT B editing " + std::to_string(a) + " " + std::to_string(b) + " [y] [" + old + "] [" +
                  old.substr(0, start) + "y" + old.substr(end) + "]",
              box[1]);
    EXPECT_EQ("INPUT B ended", box[2]);
    EXPECT_NE(std::string::npos, r.output.find("TEXT F \n")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("TEXT H keep\n")) << r.output;
}

// Clicks along a field's text, on a box's second line and on the second
// line of a box whose text wraps: the caret is drawn at the character
// boundary nearest to the click (within half of the widest letter of the
// text), at the offset the view reports, and the offsets grow with x. A
// click past trailing spaces puts the caret after them.
TEST(NativeTextPlayer, AClickPutsTheCaretAtTheNearestCharacterBoundary)
{
    const struct
    {
        int x, y;
        const char* name;
        int lo, hi; // the offsets it may give
    } kClicks[] = {
        { 41, 140, "G", 0, 0 },  { 60, 140, "G", 1, 5 }, { 80, 140, "G", 1, 5 },
        { 98, 140, "G", 1, 5 },  { 270, 140, "G", 6, 6 }, { 64, 285, "B", 5, 7 },
        // "the quick brown fox " at least stays on the first line, and no
        // more than 30 characters fit on it.
        { 50, 414, "W", 16, 30 }, { 270, 40, "S", 5, 5 },
    };
    int last = -1;
    for (const auto& click : kClicks)
    {
        SCOPED_TRACE("click at " + std::to_string(click.x) + "," + std::to_string(click.y));
        GameFolder game;
        PngPixels shot;
        const RunResult r = RunTextGame(game, R"(
G = watch( "G", native.newTextField( 160, 140, 240, 36 ) ); G.text = "abcdef"
B = watch( "B", native.newTextBox( 160, 300, 240, 100 ) ); B.text = "one\ntwo\nthree"; B.isEditable = true
W = watch( "W", native.newTextBox( 160, 420, 240, 80 ) ); W.text = "the quick brown fox jumps over the lazy dog"
W.isEditable = true
S = watch( "S", native.newTextField( 160, 40, 240, 36 ) ); S.text = "ab   "
)",
                                        "0.1 click " + std::to_string(click.x) + " " + std::to_string(click.y) + "\n",
                                        10, &shot);
        ASSERT_EQ(0, r.status) << r.output;
        const Strings began = OutputLines(r.output, std::string("INPUT ") + click.name + " began");
        ASSERT_EQ(1u, began.size()) << r.output;
        int offset = -1, end = -1;
        ASSERT_EQ(2, sscanf(began[0].c_str() + 14, "%d %d", &offset, &end)) << began[0];
        EXPECT_EQ(offset, end);
        EXPECT_TRUE(offset >= click.lo && offset <= click.hi) << began[0];
        if ('G' == click.name[0])
        {
            EXPECT_GT(offset, last) << "offsets grow along the line";
            last = offset;
        }
        const std::vector<int> caret = CaretColumns(shot, click.y, 40, 280);
        ASSERT_FALSE(caret.empty()) << "no caret in row " << click.y;
        if (click.x < 270)
        {
            EXPECT_LE(std::abs(caret.front() - click.x), 7) << "caret at x " << caret.front();
        }
        if ('S' == click.name[0])
        {
            // Three spaces (more than 10 pixels) after the last dark pixel
            // of "ab".
            int ink = 0;
            for (int x = 40; x < caret.front(); ++x)
            {
                ink = (shot.At(x, click.y) & 0xff) < 0x80 ? x : ink;
            }
            EXPECT_GT(caret.front() - ink, 10) << "caret at x " << caret.front() << ", ink to " << ink;
        }
    }
}

// A text box is read-only until the game sets isEditable: a click or a
// double click on it begins no editing (no userInput event, no caret, and
// the keys go on to the game); on an editable box the same click begins
// editing, with the caret at the click, and the key types.
TEST(NativeTextPlayer, AClickOnAReadOnlyBoxBeginsNoEditing)
{
    const struct
    {
        const char* what;
        const char* lua;
        const char* clicks;
        bool edits;
    } kCases[] = {
        { "a read-only box", "", "0.1 click 64 285\n", false },
        { "a double click on a read-only box", "", "0.1 click 64 285\n0.15 click 64 285\n", false },
        { "a box made read-only again", "B.isEditable = true; B.isEditable = false", "0.1 click 64 285\n", false },
        { "an editable box", "B.isEditable = true", "0.1 click 64 285\n", true },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        GameFolder game;
        PngPixels shot;
        const RunResult r = RunTextGame(game, std::string(R"(
B = watch( "B", native.newTextBox( 160, 300, 240, 100 ) ); B.text = "one\ntwo\nthree"
Runtime:addEventListener( "key", function( e ) print( "KEY " .. e.keyName .. " " .. e.phase ) end )
)") + c.lua + "\n",
                                        std::string(c.clicks) + "0.3 key down x\n0.31 key up x\n", 30, &shot);
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_EQ(c.edits ? 1u : 0u, OutputLines(r.output, "INPUT B began").size()) << r.output;
        EXPECT_EQ(c.edits, !CaretColumns(shot, 285, 40, 280).empty()) << "the caret in the clicked line";
        EXPECT_EQ(!c.edits, r.output.find("KEY x down") != std::string::npos) << r.output;
        EXPECT_EQ(!c.edits, r.output.find("TEXT B one|two|three\n") != std::string::npos) << r.output;
    }
}

// Two keys in the same frame (fast typing, key repeat) give two editing
// events, each describing its own key's change: the second key is applied
// before the first key's event goes out, yet the first event's text is
// still the text as the first key left it.
TEST(NativeTextPlayer, KeysInOneFrameGiveEachItsOwnEditingEvent)
{
    const char* const kField = "native.newTextField( 160, 100, 240, 36 )";
    const char* const kBox = "native.newTextBox( 160, 300, 240, 100 )";
    const struct
    {
        const char* what;
        const char* view;
        const char* first;
        const char* second;
        Strings events;
        const char* text;
    } kCases[] = {
        { "a field, two characters", kField, "x", "y",
          { "INPUT V editing 3 0 [x] [ab] [abx]", "INPUT V editing 4 0 [y] [abx] [abxy]" }, "abxy" },
        { "a field, a character then Backspace", kField, "x", "deleteBack",
          { "INPUT V editing 3 0 [x] [ab] [abx]", "INPUT V editing 3 1 [] [abx] [ab]" }, "ab" },
        { "a box, two characters", kBox, "e text=\xC3\xA9", "y",
          { "INPUT V editing 3 0 [\xC3\xA9] [ab] [ab\xC3\xA9]", "INPUT V editing 4 0 [y] [ab\xC3\xA9] [ab\xC3\xA9y]" },
          "ab\xC3\xA9y" },
        { "a box, a character then Backspace", kBox, "x", "deleteBack",
          { "INPUT V editing 3 0 [x] [ab] [abx]", "INPUT V editing 3 1 [] [abx] [ab]" }, "ab" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        GameFolder game;
        const auto name = [](const std::string& key) { return key.substr(0, key.find(' ')); };
        const RunResult r = RunTextGame(game, std::string("V = watch( \"V\", ") + c.view + R"( )
V.text = "ab"
V.isEditable = true
native.setKeyboardFocus( V )
V:setSelection( 2, 2 )
)",
                                        std::string("0.2 key down ") + c.first + "\n0.2 key down " + c.second +
                                            "\n0.25 key up " + name(c.first) + "\n0.25 key up " + name(c.second) +
                                            "\n",
                                        30);
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_EQ(c.events, OutputLines(r.output, "INPUT V editing")) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(std::string("TEXT V ") + c.text + "\n")) << r.output;
    }
}

namespace {

// The longest run of rows between y0 and y1 with ink (a dark pixel)
// between x0 and x1: a capital letter of the views' 17-point text is over
// ten rows tall, a hyphen three at most.
int InkRun(const PngPixels& shot, int x0, int x1, int y0, int y1)
{
    int best = 0, run = 0;
    for (int y = y0; y < y1; ++y)
    {
        bool ink = false;
        for (int x = x0; x < x1 && !ink; ++x)
        {
            ink = (shot.At(x, y) & 0xff) < 0x80;
        }
        run = ink ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

} // namespace

// A field (x 60..260) and a box (y 160..240) take more than they can show:
// an M, hyphens, then a W, the box's on lines of their own. While each is
// edited the caret and the W typed last show, the M scrolled away; a click
// in the scrolled field lands in the text as it is shown. When the field's
// editing ends it shows its start (the M) again. The wheel scrolls the box
// back to its M, and a click there lands on that first line.
TEST(NativeTextPlayer, TextScrollsToTheCaretAndAFieldShowsItsStartAfterEditing)
{
    std::string events;
    double t = 0.1;
    auto key = [&](const std::string& name, double step) {
        char line[96];
        std::snprintf(line, sizeof(line), "%.2f key down %s\n%.2f key up %s\n", t, name.c_str(), t + 0.005,
                      name.c_str());
        events += line;
        t += step;
    };
    key("m shift", 0.02);
    for (int i = 0; i < 40; ++i)
    {
        key("-", 0.02);
    }
    key("w shift", 0.02);
    // The first screenshot (at 1.1 s), then the click and a Q; Return
    // hands the keyboard to the box.
    events += "1.15 click 70 40\n";
    t = 1.25;
    key("q shift", 0.1);
    key("enter", 0.1);
    for (const char* name : { "m shift", "enter", "-", "enter", "-", "enter", "-", "enter", "-", "enter", "w shift" })
    {
        key(name, 0.03);
    }
    // The second screenshot (at 2.1 s), then the wheel, a click on the top
    // line and a Q there.
    events += "2.2 wheel 160 200 3\n2.4 click 70 170\n";
    t = 2.5;
    key("q shift", 0.1);
    const std::string main = R"(
F = watch( "F", native.newTextField( 160, 40, 200, 36 ) )
B = watch( "B", native.newTextBox( 160, 200, 200, 80 ) ); B.isEditable = true
F:addEventListener( "userInput", function( e )
    if e.phase == "submitted" then native.setKeyboardFocus( B ) end
end )
native.setKeyboardFocus( F )
)";
    GameFolder game;
    PngPixels typed, ended, wheeled;
    ASSERT_EQ(0, RunTextGame(game, main, events, 33, &typed).status);
    ASSERT_EQ(0, RunTextGame(game, main, events, 63, &ended).status);
    const RunResult r = RunTextGame(game, main, events, 90, &wheeled);
    ASSERT_EQ(0, r.status) << r.output;

    // The field while it is edited: the caret at its right end, the W just
    // before it, hyphens only where the M was.
    const std::vector<int> fieldCaret = CaretColumns(typed, 40, 60, 260);
    ASSERT_FALSE(fieldCaret.empty()) << "no caret in the field";
    EXPECT_GT(fieldCaret.front(), 230);
    EXPECT_LE(fieldCaret.back(), 256) << "the caret within the field's margin";
    EXPECT_GE(InkRun(typed, fieldCaret.front() - 16, fieldCaret.front(), 25, 55), 10) << "the W";
    EXPECT_LE(InkRun(typed, 64, 120, 25, 55), 3) << "the M scrolled away";

    // The click at x 70 fell deep in the text as the field showed it.
    const Strings field = OutputLines(r.output, "INPUT F editing");
    ASSERT_EQ(43u, field.size()) << r.output;
    int at = -1;
    ASSERT_EQ(1, sscanf(field[42].c_str(), "INPUT F editing %d 0 [Q]", &at)) << field[42];
    EXPECT_GT(at, 15) << field[42];

    // Editing moved on to the box: the field shows its start, no caret.
    EXPECT_GE(InkRun(ended, 64, 80, 25, 55), 10) << "the M back at the field's start";
    EXPECT_TRUE(CaretColumns(ended, 40, 60, 260).empty());
    // The box: the caret on its last line, after the W; no M at its top.
    int caretRow = -1;
    std::vector<int> boxCaret;
    for (int y = 200; y < 240 && boxCaret.empty(); ++y)
    {
        boxCaret = CaretColumns(ended, y, 60, 260);
        caretRow = y;
    }
    ASSERT_FALSE(boxCaret.empty()) << "no caret in the box's bottom half";
    EXPECT_GE(InkRun(ended, 64, boxCaret.front(), 200, 240), 10) << "the W, caret row " << caretRow;
    EXPECT_LE(InkRun(ended, 64, 80, 160, 200), 3) << "the M scrolled away";

    // Wheeled back up: the M on the top line, where the click put the Q.
    EXPECT_GE(InkRun(wheeled, 64, 80, 160, 185), 10) << "the M back at the box's top";
    const Strings box = OutputLines(r.output, "INPUT B editing");
    ASSERT_EQ(12u, box.size()) << r.output;
    ASSERT_EQ(1, sscanf(box[11].c_str(), "INPUT B editing %d 0 [Q]", &at)) << box[11];
    EXPECT_LE(at, 2) << box[11];
}

// Double and triple clicks, each followed by a typed x: a double click
// selects the word under it (a secure field's whole text, which shows no
// words), a triple click a box's line up to its line break and a field's
// whole text; a drag on from a double click selects from the word on.
TEST(NativeTextPlayer, ADoubleClickSelectsAWordAndATripleClickALine)
{
    GameFolder game;
    const RunResult r = RunTextGame(game, R"(
G = watch( "G", native.newTextField( 160, 40, 240, 36 ) ); G.text = "hello world"
S = watch( "S", native.newTextField( 160, 90, 240, 36 ) ); S.text = "two words"; S.isSecure = true
T = watch( "T", native.newTextField( 160, 140, 240, 36 ) ); T.text = "alpha beta"
H = watch( "H", native.newTextField( 160, 190, 240, 36 ) ); H.text = "hello world"
B = watch( "B", native.newTextBox( 160, 300, 240, 100 ) ); B.text = "one\ntwo three\nfour"; B.isEditable = true
)",
                                    // "world" lies at x 99..143 of G and H, "hello" at 44..84.
                                    "0.1 click 120 40\n0.2 click 120 40\n0.4 key down x\n0.41 key up x\n"
                                    "0.7 click 60 90\n0.8 click 60 90\n1.0 key down x\n1.01 key up x\n"
                                    "1.3 click 100 140\n1.4 click 100 140\n1.5 click 100 140\n"
                                    "1.7 key down x\n1.71 key up x\n"
                                    "2.0 click 60 284\n2.1 click 60 284\n2.2 click 60 284\n"
                                    "2.4 key down x\n2.41 key up x\n"
                                    "2.7 click 60 190\n2.8 down mouse 60 190\n2.9 move mouse 90 190\n"
                                    "3.0 move mouse 120 190\n3.05 up mouse 120 190\n3.2 key down y\n3.21 key up y\n",
                                    110);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ((Strings{ "INPUT G editing 7 5 [x] [hello world] [hello x]" }), OutputLines(r.output, "INPUT G editing"));
    EXPECT_EQ((Strings{ "INPUT S editing 1 9 [x] [two words] [x]" }), OutputLines(r.output, "INPUT S editing"));
    EXPECT_EQ((Strings{ "INPUT T editing 1 10 [x] [alpha beta] [x]" }), OutputLines(r.output, "INPUT T editing"));
    EXPECT_EQ((Strings{ "INPUT B editing 5 9 [x] [one|two three|four] [one|x|four]" }),
              OutputLines(r.output, "INPUT B editing"));
    // "hello" and on into "world", short of its end.
    const Strings h = OutputLines(r.output, "INPUT H editing");
    ASSERT_EQ(1u, h.size()) << r.output;
    int start = -1, deleted = -1;
    ASSERT_EQ(2, sscanf(h[0].c_str(), "INPUT H editing %d %d", &start, &deleted)) << h[0];
    EXPECT_EQ(1, start);
    EXPECT_TRUE(deleted > 6 && deleted < 11) << h[0];
    EXPECT_EQ("INPUT H editing 1 " + std::to_string(deleted) + " [y] [hello world] [y" +
                  std::string("hello world").substr(deleted) + "]",
              h[0]);
}

// A NUL in a game's text: a field and a box keep the text up to it, as a
// text object does and as a C string carries it, so that what they hold,
// what they show and what the game reads back agree; a character typed on
// shows. Each is drawn beside a view given the text it should show.
TEST(NativeTextPlayer, TextIsKeptUpToANulAsItIsShown)
{
    GameFolder game;
    PngPixels shot;
    const RunResult r = RunTextGame(game, R"(
F = watch( "F", native.newTextField( 80, 40, 140, 36 ) ); F.text = "ab\0cd"
native.newTextField( 240, 40, 140, 36 ).text = "abx"
B = watch( "B", native.newTextBox( 80, 150, 140, 100 ) ); B.text = "xy\0zw\nline 2"
native.newTextBox( 240, 150, 140, 100 ).text = "xy"
local t = display.newText( "ab\0cd", 80, 260, native.systemFont, 17 )
print( "HELD " .. #F.text .. " " .. #B.text .. " " .. #t.text )
native.setKeyboardFocus( F )
)",
                                    "0.1 key down x\n0.11 key up x\n", 10, &shot);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ((Strings{ "HELD 2 2 2" }), OutputLines(r.output, "HELD"));
    EXPECT_EQ((Strings{ "INPUT F editing 3 0 [x] [ab] [abx]" }), OutputLines(r.output, "INPUT F editing"));
    EXPECT_EQ((Strings{ "TEXT F abx", "TEXT B xy" }), OutputLines(r.output, "TEXT"));

    // Dark ink inside each view (its border and the caret's blue are none).
    auto ink = [&](int x0, int y0, int x1, int y1) {
        return Kel::Test::InkMaskIn(x0, y0, x1, y1, [&](int x, int y) {
            const uint32_t p = shot.At(x, y);
            return ((p >> 16) & 0xff) < 128 && ((p >> 8) & 0xff) < 128 && (p & 0xff) < 128;
        });
    };
    for (const int top : { 24, 102 })
    {
        SCOPED_TRACE(24 == top ? "field" : "box");
        const int bottom = 24 == top ? 56 : 198;
        const Kel::Test::InkMask shown = ink(12, top, 148, bottom), expected = ink(172, top, 308, bottom);
        ASSERT_GT(expected.count, 0);
        EXPECT_TRUE(shown == expected);
        EXPECT_EQ(expected.left - 160, shown.left);
        EXPECT_EQ(expected.top, shown.top);
    }
}
