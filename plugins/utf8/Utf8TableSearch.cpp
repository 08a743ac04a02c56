/*
 * Looks up code points in the packed tables of Utf8Tables.h. A binary search finds the last row
 * starting at or before the code point, and that row's last and step then decide membership.
 * Convert adds the matching row's delta, and Width tries its tables in a fixed order.
 */
#include "Utf8Tables.h"

namespace Kel {
namespace Utf8 {

namespace {

// The last row whose first code point is at most cp, or null.
template <typename Row>
const Row* FindRow(const Row* rows, size_t count, uint32_t cp)
{
    size_t lo = 0;
    size_t hi = count;
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        if (rows[mid].first <= cp)
        {
            lo = mid + 1;
        }
        else
        {
            hi = mid;
        }
    }
    // lo counts the rows with first <= cp; e.g. firsts 10, 20, 30 and cp 25 give lo 2, so row 20.
    return 0 == lo ? nullptr : &rows[lo - 1];
}

template <typename Row>
bool Matches(const Row* row, uint32_t cp)
{
    if (!row || cp > row->last)
    {
        return false;
    }
    const uint32_t offset = cp - row->first;
    return 0 == row->step ? 0 == offset : 0 == offset % row->step;
}

} // namespace

bool InTable(RangeTableId table, uint32_t cp)
{
    const Table& t = kRangeTables[table];
    return Matches(FindRow(t.rows, t.count, cp), cp);
}

uint32_t Convert(ConversionTableId table, uint32_t cp)
{
    const ConversionTable& t = kConversionTables[table];
    const ConversionRow* row = FindRow(t.rows, t.count, cp);
    // Done in int64 so a negative delta subtracts without wrapping.
    return Matches(row, cp) ? uint32_t(int64_t(cp) + row->delta) : cp;
}

int Width(uint32_t cp, bool ambiguousIsWide)
{
    if (InTable(kDoubleWidth, cp))
    {
        return 2;
    }
    if (InTable(kAmbiguousWidth, cp))
    {
        return ambiguousIsWide ? 2 : 1;
    }
    if (InTable(kCombining, cp) || InTable(kIgnorable, cp))
    {
        return 0;
    }
    return 1;
}

} // namespace Utf8
} // namespace Kel
