// The text layout and the text editor under random input, through the
// zolvin player: random strings (Latin, Hebrew, Arabic, Chinese, Korean,
// emoji with their joiners and selectors, flags, keycaps, joined emoji and
// skin tones, Devanagari, Bengali and Tamil syllables, combining marks,
// characters no font or only a fallback font has, direction marks and
// overrides, line breaks, C0 and C1 controls, NUL bytes, broken UTF-8) in
// text objects and embossed text of random widths,
// sizes and alignments, and in a text box and a text field of random sizes
// with random selections; the event script clicks, drags, double clicks,
// types and presses the arrow and editing keys at random. The game must run
// to its end. The player is KEL_TEXT_PLAYER when set (the sanitized one),
// else the one built; KEL_TEXT_FUZZ_ROUNDS games are played (8 when unset),
// the first from seed KEL_TEXT_FUZZ_SEED (1 when unset).
#include "ProcessHelpers.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/LuaLiteral.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using Kel::Test::GameFolder;
using Kel::Test::LuaLiteral;
using Kel::Test::RunCommand;
using Kel::Test::RunResult;

namespace {

unsigned long Setting(const char* name, unsigned long otherwise)
{
    const char* value = getenv(name);
    return value && *value ? strtoul(value, nullptr, 10) : otherwise;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out += (char)c;
    }
    else if (c < 0x800)
    {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
    else
    {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// Words of up to 8 letters, most of them of the string's own script (Latin,
// Hebrew, Arabic, Chinese or Korean), some of another or digits, with
// spaces and punctuation between them: paragraphs that wrap.
std::string RandomWords(std::mt19937& rng)
{
    auto pick = [&](uint32_t from, uint32_t to) { return std::uniform_int_distribution<uint32_t>(from, to)(rng); };
    static const uint32_t kScripts[][2] = {
        {'a', 'z'}, {0x05D0, 0x05EA}, {0x0627, 0x064A}, {0x4E00, 0x4FFF}, {0xAC00, 0xAC40}, {'0', '9'},
    };
    const uint32_t own = pick(0, 4);
    std::string text;
    const uint32_t words = pick(1, 16);
    for (uint32_t w = 0; w < words; w++)
    {
        const uint32_t script = pick(0, 3) ? own : pick(0, 5);
        const uint32_t letters = pick(1, 8);
        for (uint32_t i = 0; i < letters; i++)
        {
            AppendUtf8(text, pick(kScripts[script][0], kScripts[script][1]));
        }
        static const char* const kBetween[] = {" ", " ", " ", " ", "  ", ", ", "，", "。", " (", ") ", "\n", ": "};
        text += kBetween[pick(0, 11)];
    }
    return text;
}

// A random string of up to 40 pieces, or of words.
std::string RandomText(std::mt19937& rng)
{
    auto pick = [&](uint32_t from, uint32_t to) { return std::uniform_int_distribution<uint32_t>(from, to)(rng); };
    if (pick(0, 1))
    {
        return RandomWords(rng);
    }
    std::string text;
    const uint32_t pieces = pick(0, 40);
    for (uint32_t i = 0; i < pieces; i++)
    {
        switch (pick(0, 20))
        {
        case 0: case 1: AppendUtf8(text, pick('a', 'z')); break;
        case 2: text += ' '; break;
        case 3: AppendUtf8(text, pick('0', '9')); break;
        case 4: AppendUtf8(text, pick(0x05D0, 0x05EA)); break; // Hebrew letters
        case 5: AppendUtf8(text, pick(0x0627, 0x064A)); break; // Arabic letters
        case 6: AppendUtf8(text, pick(0x4E00, 0x4FFF)); break; // ideographs: the fallback font's
        case 7: AppendUtf8(text, pick(0xAC00, 0xAC40)); break; // Hangul
        case 8:
        {
            // Emoji, alone, with a skin tone, a selector or joined.
            static const uint32_t kEmoji[] = {0x1F33F, 0x1F512, 0x1F4C5, 0x1F525, 0x1F4A1, 0x1F600, 0x1F468, 0x2764};
            AppendUtf8(text, kEmoji[pick(0, 7)]);
            static const uint32_t kAfter[] = {0, 0xFE0F, 0x1F3FD, 0x200D};
            const uint32_t after = kAfter[pick(0, 3)];
            if (after)
            {
                AppendUtf8(text, after);
            }
            break;
        }
        case 9:
        {
            // Combining marks: Latin, Hebrew points, Arabic vowels.
            static const uint32_t kMarks[] = {0x0301, 0x0308, 0x05B4, 0x05BC, 0x064E, 0x0651, 0x20DD};
            AppendUtf8(text, kMarks[pick(0, 6)]);
            break;
        }
        case 10:
        {
            // Direction marks, embeddings, overrides and isolates.
            static const uint32_t kControls[] = {0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                                 0x2066, 0x2067, 0x2068, 0x2069, 0x061C};
            AppendUtf8(text, kControls[pick(0, 11)]);
            break;
        }
        case 11:
        {
            static const char* const kPunctuation[] = {"，", "。", "、", "（", "）", "「", "」", "(", ")", "[", "]",
                                                       "!", "?", "-", "—", "…", ":", "\t", "\n", "\r\n", "\r"};
            text += kPunctuation[pick(0, 20)];
            break;
        }
        case 12:
        {
            // What no font has, what only Symbola has, private use,
            // paragraph and line separators.
            static const uint32_t kRare[] = {0x0378, 0x2603, 0x1D11E, 0xE000, 0x2028, 0x2029, 0xFFFD, 0x0085};
            AppendUtf8(text, kRare[pick(0, 7)]);
            break;
        }
        case 13:
        {
            // Broken UTF-8: a lone continuation byte, a cut sequence, a
            // byte that never starts one.
            static const char* const kBroken[] = {"\x80", "\xE4\xB8", "\xFF", "\xF0\x9F", "\xC0\xAF"};
            text += kBroken[pick(0, 4)];
            break;
        }
        case 14:
        {
            // Controls: C0 with NUL, tab, vertical tab, form feed and
            // carriage return, C1 with the next line; the line and paragraph
            // separators; a carriage return with its line feed.
            static const uint32_t kControls[] = {0x00, 0x01, 0x09, 0x0B, 0x0C, 0x0D, 0x1B, 0x1F, 0x7F,
                                                 0x80, 0x85, 0x9B, 0x9F, 0x2028, 0x2029};
            if (pick(0, 5))
            {
                AppendUtf8(text, kControls[pick(0, 14)]);
            }
            else
            {
                text += "\r\n";
            }
            break;
        }
        case 15:
        {
            // Flags, and regional indicators alone or three in a row.
            const uint32_t count = pick(0, 3) ? 2 : pick(1, 3);
            for (uint32_t k = 0; k < count; k++)
            {
                AppendUtf8(text, pick(0x1F1E6, 0x1F1FF));
            }
            break;
        }
        case 16:
        {
            // Keycaps, with their selector or without.
            static const char kKeys[] = "0123456789#*";
            text += kKeys[pick(0, 11)];
            if (pick(0, 2))
            {
                AppendUtf8(text, 0xFE0F);
            }
            AppendUtf8(text, 0x20E3);
            break;
        }
        case 17:
        {
            // Emoji joined into one (a family, a technologist, a rainbow
            // flag) and with skin tones, whole or cut short.
            static const char* const kJoined[] = {
                "\U0001F469\u200D\U0001F469\u200D\U0001F467", "\U0001F468\U0001F3FD\u200D\U0001F4BB",
                "\U0001F3F3\uFE0F\u200D\U0001F308", "\U0001F44D\U0001F3FD", "\U0001F44B\U0001F3FB",
                "\U0001F469\u200D", "\u200D\U0001F467", "\U0001F3FF",
            };
            text += kJoined[pick(0, 7)];
            break;
        }
        case 18:
        case 19:
        {
            // An Indic syllable: consonants joined by the virama, then a
            // vowel sign or a virama of its own; in Devanagari, Bengali or
            // Tamil.
            static const uint32_t kIndic[][5] = {
                // consonants from, to; virama; vowel signs from, to
                {0x0915, 0x0939, 0x094D, 0x093E, 0x094C},
                {0x0995, 0x09B9, 0x09CD, 0x09BE, 0x09CC},
                {0x0B95, 0x0BB9, 0x0BCD, 0x0BBE, 0x0BCC},
            };
            const uint32_t* script = kIndic[pick(0, 2)];
            const uint32_t consonants = pick(1, 3);
            for (uint32_t k = 0; k < consonants; k++)
            {
                if (k > 0)
                {
                    AppendUtf8(text, script[2]);
                }
                AppendUtf8(text, pick(script[0], script[1]));
            }
            switch (pick(0, 3))
            {
            case 0: AppendUtf8(text, script[2]); break;
            case 1: break;
            default: AppendUtf8(text, pick(script[3], script[4])); break;
            }
            break;
        }
        default: AppendUtf8(text, pick(0x0600, 0x06FF)); break; // the Arabic block, digits and signs too
        }
    }
    return text;
}

// The event script: clicks, drags and double clicks over the box (x 20 to
// 300, y 40 to 160) and the field (y 190 to 230), keys with and without
// Shift, Alt or Ctrl, typing.
std::string RandomEvents(std::mt19937& rng)
{
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
    static const char* const kKeys[] = {"left", "right", "up", "down", "home", "end", "deleteBack",
                                        "deleteForward", "enter", "a", "space", "pageUp", "pageDown"};
    std::string events;
    char line[160];
    for (double t = 0.1; t < 2.6; t += 0.02 * pick(1, 4))
    {
        const int x = pick(10, 310), y = pick(30, 240);
        switch (pick(0, 9))
        {
        case 0: snprintf(line, sizeof line, "%.2f click %d %d\n", t, x, y); break;
        case 1:
            snprintf(line, sizeof line, "%.2f click %d %d\n%.2f click %d %d\n", t, x, y, t + 0.01, x, y);
            t += 0.01;
            break;
        case 2:
            snprintf(line, sizeof line, "%.2f down mouse %d %d\n%.2f move mouse %d %d\n%.2f up mouse %d %d\n", t, x,
                     y, t + 0.01, pick(10, 310), pick(30, 240), t + 0.02, pick(10, 310), pick(30, 240));
            t += 0.02;
            break;
        case 3:
            snprintf(line, sizeof line, "%.2f wheel %d %d %d\n", t, x, y, pick(-3, 3));
            break;
        case 4:
        {
            // Typed: Hebrew, Arabic, or what joins the character before
            // the caret (an accent, a regional indicator, a skin tone, a
            // joiner, a virama).
            static const char* const kTyped[] = {"\xD7\xA9\xD7\x9C", "\xD9\x85\xD8\xB1", "\xCC\x81",
                                                 "\xF0\x9F\x87\xAB", "\xF0\x9F\x8F\xBD", "\xE2\x80\x8D",
                                                 "\xE0\xA5\x8D"};
            snprintf(line, sizeof line, "%.2f key down a text=%s\n%.2f key up a\n", t, kTyped[pick(0, 6)],
                     t + 0.005);
            break;
        }
        default:
        {
            const char* key = kKeys[pick(0, 12)];
            const char* shift = pick(0, 2) ? "" : " shift";
            // Ctrl moves and deletes by words.
            const char* command = pick(0, 5) ? "" : pick(0, 1) ? " alt" : " ctrl";
            snprintf(line, sizeof line, "%.2f key down %s%s%s\n%.2f key up %s%s%s\n", t, key, shift, command,
                     t + 0.005, key, shift, command);
            break;
        }
        }
        events += line;
    }
    return events;
}

const char kGame[] = R"(
display.setDefault( "background", 0.2, 0.2, 0.2 )
math.randomseed( SEED )
local function any( list ) return list[math.random( #list )] end
local aligns = { "left", "center", "right" }
local widths = { 0, 0, 1, 7, 13, 57, 120, 300 }
local texts = {}
for i = 1, 16 do
    local options = { text = any( STRINGS ), x = math.random( 0, 320 ), y = math.random( 240, 480 ),
                      width = any( widths ), font = native.systemFont, fontSize = math.random( 4, 40 ),
                      align = any( aligns ) }
    texts[i] = ( i % 4 == 0 ) and display.newEmbossedText( options ) or display.newText( options )
end
B = native.newTextBox( 160, 100, 280, 120 )
B.isEditable = true
F = native.newTextField( 160, 210, 280, 40 )
F.clearButtonMode = "UITextClearButtonModeAlways"
native.setKeyboardFocus( B )
local frame = 0
-- One change to a view, at random.
local function change()
    local t = texts[math.random( #texts )]
    t.text = any( STRINGS )
    t.size = math.random( 4, 40 )
    local view = math.random( 4 ) > 1 and B or F
    local r = math.random( 10 )
    if r <= 3 then view.text = any( STRINGS )
    elseif r == 4 then view:setSelection( math.random( -5, 60 ), math.random( -5, 60 ) )
    elseif r == 5 then view.size = math.random( 6, 40 )
    elseif r == 6 then view.align = any( aligns )
    elseif r == 7 then view.width = math.random( 1, 300 ); view.height = math.random( 1, 140 )
    elseif r == 8 then native.setKeyboardFocus( view )
    elseif r == 9 then view.placeholder = any( STRINGS ); view.text = ""
    else F.isSecure = not F.isSecure
    end
    local a, b = view:getSelection()
    assert( a and b and a <= b, "a selection out of order" )
end
Runtime:addEventListener( "enterFrame", function()
    frame = frame + 1
    for i = 1, 3 do change() end
    if frame == FRAMES - 1 then print( "FUZZ DONE" ) end
end )
)";

} // namespace

TEST(TextFuzz, RandomTextsWidthsSelectionsAndCaretMovesNeverFail)
{
    const char* custom = getenv("KEL_TEXT_PLAYER");
    const std::string player = custom && *custom ? custom : KEL_ZOLVIN;
    const unsigned long rounds = Setting("KEL_TEXT_FUZZ_ROUNDS", 8);
    const unsigned long seed = Setting("KEL_TEXT_FUZZ_SEED", 1);
    const int frames = 90;
    for (unsigned long round = 0; round < rounds; round++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed + round) + " (KEL_TEXT_FUZZ_SEED plays it again)");
        std::mt19937 rng((unsigned)(seed + round));
        std::string main = "SEED = " + std::to_string(seed + round) + "\nFRAMES = " + std::to_string(frames) +
                           "\nSTRINGS = {\n";
        for (int i = 0; i < 24; i++)
        {
            main += "    " + LuaLiteral(RandomText(rng)) + ",\n";
        }
        main += "}\n";
        GameFolder game;
        game.Write("main.lua", main + kGame);
        game.Write("events.txt", RandomEvents(rng));
        const RunResult r = RunCommand(player + " --headless --frames " + std::to_string(frames) + " --events " +
                                       game.Path() + "/events.txt " + game.Path());
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("FUZZ DONE")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("ERROR")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("runtime error")) << r.output;
        if (HasFailure())
        {
            return;
        }
    }
}
