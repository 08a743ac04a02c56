// The Unicode 7.0 tables of the utf8 library: membership tables of code
// points and conversion tables (case mappings), packed as rows sorted by
// their first code point and searched by halves. Utf8Tables.cpp is made by
// tools/utf8-tables.py from the Unicode data; the tests compare every code
// point with the same data.
#ifndef KEL_PLUGINS_UTF8_UTF8_TABLES_H
#define KEL_PLUGINS_UTF8_UTF8_TABLES_H

#include <cstddef>
#include <cstdint>

namespace Kel {
namespace Utf8 {

// A member is first <= cp <= last with (cp - first) a multiple of step; a
// step of 0 admits first alone.
struct RangeRow
{
    uint32_t first;
    uint32_t last;
    uint32_t step;
};

// A code point that matches the row as above maps to cp + delta.
struct ConversionRow
{
    uint32_t first;
    uint32_t last;
    uint32_t step;
    int32_t delta;
};

struct Table
{
    const RangeRow* rows;
    size_t count;
};

struct ConversionTable
{
    const ConversionRow* rows;
    size_t count;
};

// In the order of the generator's lists.
enum RangeTableId
{
    kDoubleWidth,
    kAmbiguousWidth,
    kCombining,
    kIgnorable,
    kLetter,
    kLowercase,
    kUppercase,
    kDigit,
    kNumberAndConnector,
    kSpace,
    kControl,
    kPunctuation,
    kGraphic,
    kHexDigit,
    kRangeTableCount
};

enum ConversionTableId
{
    kToLower,
    kToUpper,
    kToTitle,
    kToFold,
    kConversionTableCount
};

extern const Table kRangeTables[kRangeTableCount];
extern const ConversionTable kConversionTables[kConversionTableCount];

bool InTable(RangeTableId table, uint32_t cp);
// cp mapped by the table, or cp itself.
uint32_t Convert(ConversionTableId table, uint32_t cp);

// Display columns of a code point: 2 for double width, 2 or 1 for an
// ambiguous width, 0 for combining and ignorable characters, else 1.
int Width(uint32_t cp, bool ambiguousIsWide);

} // namespace Utf8
} // namespace Kel

#endif
