#include "tests/Support/FontFiles.h"
#include "tests/Support/RunCommand.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace Kel
{
namespace Test
{

namespace
{

uint32_t Read16(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 <= b.size() ? (uint32_t(b[at]) << 8) | b[at + 1] : 0;
}

uint32_t Read32(const std::vector<uint8_t>& b, size_t at)
{
    return (Read16(b, at) << 16) | Read16(b, at + 2);
}

// Turns the name ID 6 records of the 'name' table into ID 256 records.
void DropPostScriptName(std::vector<uint8_t>& bytes)
{
    const uint32_t tables = Read16(bytes, 4);
    for (uint32_t t = 0; t < tables; ++t)
    {
        const size_t record = 12 + 16 * size_t(t);
        if (record + 16 > bytes.size() || 0 != memcmp(&bytes[record], "name", 4))
        {
            continue;
        }
        const size_t name = Read32(bytes, record + 8);
        const uint32_t count = Read16(bytes, name + 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            const size_t id = name + 6 + 12 * size_t(i) + 6;
            if (id + 2 <= bytes.size() && 6 == Read16(bytes, id))
            {
                bytes[id] = 1;
                bytes[id + 1] = 0;
            }
        }
    }
}

} // namespace

const char kSystemFontFile[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char kBoldSystemFontFile[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";

std::string InstalledFontFile(const char* name)
{
    std::shared_ptr<KitFont> font = KitFont::FontWithName(name, 10.f);
    return font && font->GetFace() ? font->GetFace()->GetPath() : std::string();
}

bool WriteRenamedFont(const std::string& from, const std::string& path, const std::string& sixLetters,
                      bool withoutPostScriptName)
{
    std::ifstream in(from, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || 6 != sixLetters.size())
    {
        return false;
    }
    const std::string old = "DejaVu";
    for (size_t i = 0; i + 12 <= bytes.size(); i++)
    {
        if (0 == memcmp(&bytes[i], old.data(), 6))
        {
            memcpy(&bytes[i], sixLetters.data(), 6);
        }
        bool wide = true; // the same name in UTF-16 big-endian
        for (size_t k = 0; k < 6 && wide; k++)
        {
            wide = 0 == bytes[i + 2 * k] && (uint8_t)old[k] == bytes[i + 2 * k + 1];
        }
        if (wide)
        {
            for (size_t k = 0; k < 6; k++)
            {
                bytes[i + 2 * k + 1] = (uint8_t)sixLetters[k];
            }
        }
    }
    if (withoutPostScriptName)
    {
        DropPostScriptName(bytes);
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
    {
        return false;
    }
    const bool written = bytes.size() == fwrite(bytes.data(), 1, bytes.size(), file);
    return 0 == fclose(file) && written;
}

namespace
{

// What read answers of the face of the font file, opened with FreeType; -1
// when the file cannot be read.
template <typename Read> float ReadFace(const std::string& file, Read read)
{
    FT_Library library;
    if (FT_Init_FreeType(&library))
    {
        return -1;
    }
    float value = -1;
    FT_Face face;
    if (!FT_New_Face(library, file.c_str(), 0, &face))
    {
        value = read(face);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return value;
}

} // namespace

float GlyphAdvance(const std::string& file, uint32_t codepoint, float size)
{
    return ReadFace(file, [&](FT_Face face) {
        FT_Fixed units = 0;
        const FT_UInt glyph = FT_Get_Char_Index(face, codepoint);
        if (glyph && !FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units))
        {
            return (float)units * size / face->units_per_EM;
        }
        return -1.f;
    });
}

float FontLineHeight(const std::string& file, float size)
{
    return ReadFace(file, [&](FT_Face face) { return (float)face->height * size / face->units_per_EM; });
}

float FontAscender(const std::string& file, float size)
{
    return ReadFace(file, [&](FT_Face face) { return (float)face->ascender * size / face->units_per_EM; });
}

float SystemFontBaseline(float size)
{
    return ReadFace(kSystemFontFile,
                    [&](FT_Face face) { return (float)(face->height + face->descender) * size / face->units_per_EM; });
}

std::string CJKFallbackFont(const char* element)
{
    return CommandText(std::string("fc-match -f '%{") + element + "}' 'DejaVu Sans:charset=4e2d'");
}

} // namespace Test
} // namespace Kel
