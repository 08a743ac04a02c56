// Kel::Test font files: copies of an installed font that the system does
// not know (every "DejaVu" in its names made six other letters), optionally
// without a PostScript name, for the tests of a game's own font files.
#ifndef KEL_TESTS_SUPPORT_FONT_FILES_H
#define KEL_TESTS_SUPPORT_FONT_FILES_H

#include <string>

namespace Kel
{
namespace Test
{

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

} // namespace Test
} // namespace Kel

#endif
