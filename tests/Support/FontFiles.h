// Kel::Test font files: copies of an installed font that the system does
// not know (every "DejaVu" in its names made six other letters), optionally
// without a PostScript name, or with names of the test's choosing, for the
// tests of a game's own font files; and
// what the installed fonts measure, read apart from the engine, for the
// tests of what text draws.
#ifndef KEL_TESTS_SUPPORT_FONT_FILES_H
#define KEL_TESTS_SUPPORT_FONT_FILES_H

#include <cstdint>
#include <string>

namespace Kel
{
namespace Test
{

// The files of the faces the system fonts draw with: Nimbus Sans, the
// stand-in of Helvetica (fonts-urw-base35, which tools/setup.sh installs).
extern const char kSystemFontFile[];
extern const char kBoldSystemFontFile[];

// The file of the installed font that the name finds; "" when none.
std::string InstalledFontFile(const char* name);

// Writes to path a copy of the font file from, "DejaVu" in its names
// replaced by sixLetters. With withoutPostScriptName the copy's name
// records of the PostScript name (name ID 6) are turned into records of a
// font-specific ID that no reader takes for a name, so that the font has
// no PostScript name at all. False when from cannot be read, path cannot be
// written, or sixLetters is not six letters.
bool WriteRenamedFont(const std::string& from, const std::string& path, const std::string& sixLetters,
                      bool withoutPostScriptName = false);

// Writes to path a copy of the font file from (a TrueType or OpenType
// file of one face) whose names are the game's: the family name, the style
// ("Regular", "Italic"...), the full name (the family, then the style
// unless it is "Regular") and the PostScript name, in a name table that
// holds those alone; the face is the one it was. False when from cannot be
// read or path cannot be written.
bool WriteFontNamed(const std::string& from, const std::string& path, const std::string& family,
                    const std::string& postScriptName, const std::string& style = "Regular");

// The advance of a character in the font file at a size in points (pixels
// at 72 dpi), read with FreeType; -1 when the file cannot be read or lacks
// the character.
float GlyphAdvance(const std::string& file, uint32_t codepoint, float size);

// The line height (FreeType's distance from one baseline to the next) and
// the ascender of the font file at a size in points, read with FreeType;
// -1 when the file cannot be read.
float FontLineHeight(const std::string& file, float size);
float FontAscender(const std::string& file, float size);

// How far below the top of a line of the system font its first baseline
// lies: the line height less the descender. The URW faces keep their line
// gap below the descender, and a line of them keeps it above the
// ascender, where their accents reach.
float SystemFontBaseline(float size);

// What fontconfig's own command-line tool names for a CJK character (U+4E2D)
// asked of DejaVu Sans, which lacks it: element "file" or "family[0]"; ""
// without such a font.
std::string CJKFallbackFont(const char* element);

} // namespace Test
} // namespace Kel

#endif
