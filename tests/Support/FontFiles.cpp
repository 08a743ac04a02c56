/*
 * Makes altered copies of font files and measures installed fonts apart from the engine. The
 * copying functions load a whole file into memory, walk its sfnt table directory (big-endian
 * 16-byte records from byte 12) with the bounded readers, then edit names in place or append a new
 * 'name' table before writing everything out at once. The measuring functions open face 0 with
 * FreeType through ReadFace and scale font-unit values to a point size. Each call starts and ends
 * its own FreeType library.
 */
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

// Big-endian read that answers 0 past the end, so reads past the end of a truncated file give zero
// counts or offsets instead of going out of range.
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
    // numTables sits at byte 4 of the offset table; each directory record holds tag, checksum,
    // offset and length.
    const uint32_t tables = Read16(bytes, 4);
    for (uint32_t t = 0; t < tables; ++t)
    {
        const size_t record = 12 + 16 * size_t(t);
        if (record + 16 > bytes.size() || 0 != memcmp(&bytes[record], "name", 4))
        {
            continue;
        }
        const size_t name = Read32(bytes, record + 8);
        // A 'name' table starts with format, count and string offset (6 bytes), then 12-byte
        // records of platform, encoding, language, name ID, length and offset, so the name ID lies
        // 6 bytes into a record.
        const uint32_t count = Read16(bytes, name + 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            const size_t id = name + 6 + 12 * size_t(i) + 6;
            if (id + 2 <= bytes.size() && 6 == Read16(bytes, id))
            {
                // Writes 0x0100, which is 256, in place; the length, offset and string bytes stay
                // as they were.
                bytes[id] = 1;
                bytes[id + 1] = 0;
            }
        }
    }
}

void Write16(std::vector<uint8_t>& b, size_t at, uint32_t value)
{
    b[at] = uint8_t(value >> 8);
    b[at + 1] = uint8_t(value);
}

void Write32(std::vector<uint8_t>& b, size_t at, uint32_t value)
{
    Write16(b, at, value >> 16);
    Write16(b, at + 2, value & 0xffff);
}

void Append16(std::vector<uint8_t>& b, uint32_t value)
{
    b.push_back(uint8_t(value >> 8));
    b.push_back(uint8_t(value));
}

// A 'name' table of format 0 with the names by ID, each as a Macintosh
// record (Roman, English) and a Windows one (Unicode, US English), sorted
// as the format asks.
std::vector<uint8_t> NameTable(const std::vector<std::pair<uint32_t, std::string>>& names)
{
    struct Record
    {
        uint32_t platform, encoding, language, id;
        std::vector<uint8_t> text;
    };
    std::vector<Record> records;
    // All Macintosh records come before all Windows ones, and each group keeps the caller's order,
    // so the result is sorted only when the names arrive in ascending ID.
    for (uint32_t platform : {1u, 3u})
    {
        for (const auto& name : names)
        {
            // Windows text gets a zero byte in front of each char, which is UTF-16 big-endian for
            // ASCII names.
            Record r{platform, 1 == platform ? 0u : 1u, 1 == platform ? 0u : 0x409u, name.first, {}};
            for (char c : name.second)
            {
                if (3 == platform)
                {
                    r.text.push_back(0);
                }
                r.text.push_back(uint8_t(c));
            }
            records.push_back(r);
        }
    }
    std::vector<uint8_t> table;
    Append16(table, 0);
    Append16(table, uint32_t(records.size()));
    // String storage follows the header and records: four names make 8 records, so it starts at 6
    // + 96 = 102.
    Append16(table, uint32_t(6 + 12 * records.size()));
    uint32_t offset = 0;
    for (const Record& r : records)
    {
        for (uint32_t field : {r.platform, r.encoding, r.language, r.id, uint32_t(r.text.size()), offset})
        {
            Append16(table, field);
        }
        offset += uint32_t(r.text.size());
    }
    for (const Record& r : records)
    {
        table.insert(table.end(), r.text.begin(), r.text.end());
    }
    return table;
}

// Sums the range as big-endian 32-bit words, with the last word zero-filled: bytes 01 02 03 at
// length 3 give 0x01020300. The sum wraps as unsigned arithmetic does.
uint32_t TableChecksum(const std::vector<uint8_t>& b, size_t at, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < (length + 3) / 4; i++)
    {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; k++)
        {
            const size_t n = at + 4 * i + k;
            word = (word << 8) | (n < at + length && n < b.size() ? b[n] : 0);
        }
        sum += word;
    }
    return sum;
}

} // namespace

const char kSystemFontFile[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char kBoldSystemFontFile[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";

// The size 10 only serves the lookup; the answer is empty when there is no font or no face.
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
    // Each position is tried for both the ASCII name and its 12-byte UTF-16 form. Stopping 12
    // bytes before the end keeps the wide check in bounds.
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

bool WriteFontNamed(const std::string& from, const std::string& path, const std::string& family,
                    const std::string& postScriptName, const std::string& style)
{
    std::ifstream in(from, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12)
    {
        return false;
    }
    // The new table goes at the end, on a four-byte boundary; the old one
    // stays where it was, unreferenced.
    const std::string full = "Regular" == style ? family : family + " " + style;
    // With family "Test" and style "Bold" the full name is "Test Bold"; with style "Regular" it is
    // just "Test".
    const std::vector<uint8_t> table = NameTable({{1, family}, {2, style}, {4, full}, {6, postScriptName}});
    // The file is padded to a multiple of four first, so the new table starts aligned, and the
    // second resize pads its tail.
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    bool found = false;
    // Every directory record tagged 'name' is given the new table's checksum, offset and length.
    // Without such a record, found stays false and no file is created.
    for (uint32_t t = 0, tables = Read16(bytes, 4); t < tables; ++t)
    {
        const size_t record = 12 + 16 * size_t(t);
        if (record + 16 <= bytes.size() && 0 == memcmp(&bytes[record], "name", 4))
        {
            Write32(bytes, record + 4, TableChecksum(bytes, at, table.size()));
            Write32(bytes, record + 8, uint32_t(at));
            Write32(bytes, record + 12, uint32_t(table.size()));
            found = true;
        }
    }
    FILE* file = found ? fopen(path.c_str(), "wb") : nullptr;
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
    // Stays -1 when FreeType cannot start or the face cannot be opened; the face is closed before
    // the library.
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
            // FT_LOAD_NO_SCALE gives the advance in font units, which is then scaled: 556 units in
            // a 1000-unit em at size 10 give 5.56. A glyph index of 0 means the character is
            // missing.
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
    // FreeType's descender is negative, so the sum is the height less the descender's depth:
    // height 1200 and descender -300 in a 1000-unit em at size 10 give 9.
    return ReadFace(kSystemFontFile,
                    [&](FT_Face face) { return (float)(face->height + face->descender) * size / face->units_per_EM; });
}

std::string CJKFallbackFont(const char* element)
{
    // The pattern asks fontconfig for a font that covers U+4E2D in place of DejaVu Sans, and the
    // format prints only the element named.
    return CommandText(std::string("fc-match -f '%{") + element + "}' 'DejaVu Sans:charset=4e2d'");
}

} // namespace Test
} // namespace Kel
