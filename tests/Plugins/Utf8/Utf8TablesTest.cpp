// Every Unicode table of the utf8 library against the Unicode data it was
// made from, for every code point: the members (or mapping pairs) are read
// from the source data by tools/utf8-tables.py --members.
#include "plugins/utf8/Utf8Tables.h"
#include "tests/Plugins/LinkedPluginState.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

namespace U = Kel::Utf8;

namespace {

// The loops run one past this, to 0x110000, to check that a value beyond Unicode is in no table
// and converts to itself.
const uint32_t kLastCodePoint = 0x10FFFF;

// Runs the generator script for one table. Its output is whitespace-separated numbers: a first and
// last code point per range, or a from and to value per mapping.
std::string Members(const char* table)
{
    return Kel::Test::Output(std::string("python3 ") + KEL_SOURCE_DIR + "/tools/utf8-tables.py --members " + table);
}

TEST(Utf8Tables, EveryMembershipTableAgreesWithTheUnicodeData)
{
    // Listed in the order of the table ids, since the index t is cast to RangeTableId.
    const char* const kNames[U::kRangeTableCount] = {
        "doublewidth", "ambiwidth", "combining", "ignorable", "letter", "lowercase", "uppercase", "digit",
        "alnum_extend", "space", "control", "punctuation", "graphic", "xdigit",
    };
    for (int t = 0; t < U::kRangeTableCount; ++t)
    {
        // Sized kLastCodePoint + 2 so that index 0x110000 exists and stays false. Ranges in the
        // data include both of their ends.
        std::vector<bool> member(kLastCodePoint + 2, false);
        std::istringstream in(Members(kNames[t]));
        uint32_t first, last;
        int rows = 0;
        while (in >> first >> last)
        {
            for (uint32_t cp = first; cp <= last; ++cp)
            {
                member[cp] = true;
            }
            ++rows;
        }
        ASSERT_GT(rows, 0) << kNames[t] << ": no source data (run tools/setup.sh)";
        int wrong = 0;
        for (uint32_t cp = 0; cp <= kLastCodePoint + 1; ++cp)
        {
            // ++wrong runs only on a mismatch, so every mismatch is counted but only the first
            // five are reported. This keeps a broken table from flooding the log.
            if (member[cp] != U::InTable(U::RangeTableId(t), cp) && ++wrong <= 5)
            {
                ADD_FAILURE() << kNames[t] << ": U+" << std::hex << cp << (member[cp] ? " missing" : " extra");
            }
        }
        EXPECT_EQ(0, wrong) << kNames[t];
    }
}

TEST(Utf8Tables, EveryConversionTableAgreesWithTheUnicodeData)
{
    const char* const kNames[U::kConversionTableCount] = { "tolower", "toupper", "totitle", "tofold" };
    for (int t = 0; t < U::kConversionTableCount; ++t)
    {
        std::map<uint32_t, uint32_t> mapping;
        std::istringstream in(Members(kNames[t]));
        uint32_t from, to;
        while (in >> from >> to)
        {
            mapping[from] = to;
        }
        ASSERT_FALSE(mapping.empty()) << kNames[t] << ": no source data (run tools/setup.sh)";
        int wrong = 0;
        for (uint32_t cp = 0; cp <= kLastCodePoint + 1; ++cp)
        {
            const auto found = mapping.find(cp);
            // A code point absent from the data is expected to map to itself.
            const uint32_t expected = found == mapping.end() ? cp : found->second;
            if (expected != U::Convert(U::ConversionTableId(t), cp) && ++wrong <= 5)
            {
                ADD_FAILURE() << kNames[t] << ": U+" << std::hex << cp << " maps to " << U::Convert(U::ConversionTableId(t), cp)
                              << ", not " << expected;
            }
        }
        EXPECT_EQ(0, wrong) << kNames[t];
    }
    // Simple folding of 7.0 has 1,104 pairs.
    std::istringstream fold(Members("tofold"));
    int pairs = 0;
    for (std::string line; std::getline(fold, line);)
    {
        ++pairs;
    }
    EXPECT_EQ(1104, pairs);
}

} // namespace
