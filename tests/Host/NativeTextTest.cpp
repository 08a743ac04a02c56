// Native text fields and text boxes through the application platform with
// the real runtime: focus, typing through the event script's key lines, the
// input method's events pushed as SDL events, the userInput events a game
// gets, and the Lua keys and methods.
#include "HostFixture.h"

#include "tests/Support/HeadlessGame.h"

#include "platform/ios/ZolvinView.h"

#include "Runtime.h"

#include <SDL.h>

#include <cstring>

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
