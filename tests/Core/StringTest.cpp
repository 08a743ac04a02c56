/*
 * Tests Kel::String, a C text the object either owns or borrows, with sign-extended FNV-1 hashes
 * and path helpers. Also covered are the null-tolerant Kel_String* functions and index checks in
 * StringArray, IntArray and ShortArray. Each case builds a String, applies one operation and
 * compares the text through Value.
 */
#include "Core/IntArray.h"
#include "Core/ShortArray.h"
#include "Core/String.h"
#include "Core/StringArray.h"

#include <gtest/gtest.h>

#include <string>

using Kel::String;

namespace {

// std::string cannot be built from a null pointer, so an unset String shows as "<unset>".
std::string Value(const String& s)
{
    return s.GetString() ? s.GetString() : "<unset>";
}

} // namespace

TEST(String, HashesAreSignExtendedFnv1)
{
    struct Case { const char* text; std::uint32_t h32; };
    // Null and empty hash alike, as no bytes; the two-byte case has both bytes above 0x7F, where
    // sign extension applies.
    const Case cases[] = {
        {"abc", 0x439C2F4Bu},
        {"a", 0x050C5D7Eu},
        {nullptr, 0x811C9DC5u},
        {"", 0x811C9DC5u},
        {"\xC3\xA9", 0x16769FFDu},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.h32, String(c.text).GetHash32()) << (c.text ? c.text : "null");
    }
    // A default String hashes, in 64 bits as well, like one of no bytes.
    EXPECT_EQ(0xD8DCCA186BAFADCBull, String("abc").GetHash64());
    EXPECT_EQ(0xCBF29CE484222325ull, String().GetHash64());
}

TEST(String, AppendPathComponentUsesExactlyOneSeparator)
{
    struct Case { const char* base; const char* component; const char* expected; };
    // Separators meeting at the join collapse to one; an empty or null base gives the component
    // alone; an empty component leaves a trailing separator, a null one changes nothing.
    const Case cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a//", "/b", "a/b"},
        {"", "b", "b"},
        {nullptr, "b", "b"},
        {"a", "", "a/"},
        {"a/", "", "a/"},
        {"/", "/b", "/b"},
        {"a", nullptr, "a"},
        {"docs/x", "y.png", "docs/x/y.png"},
    };
    for (const Case& c : cases)
    {
        String s(c.base);
        s.AppendPathComponent(c.component);
        EXPECT_EQ(c.expected, Value(s)) << Value(String(c.base)) << " + "
                                        << (c.component ? c.component : "null");
    }

    String s("a");
    // A second call finds the separator already there and adds none.
    s.AppendTrailingSeparator();
    EXPECT_EQ("a/", Value(s));
    s.AppendTrailingSeparator();
    EXPECT_EQ("a/", Value(s));
}

TEST(String, LastPathComponent)
{
    struct Case { const char* path; const char* removed; const char* last; const char* trimmed; };
    // removed is the result of RemoveLastPathComponent; last and trimmed are
    // GetLastPathComponent's return and what stays in the string, which loses trailing separators,
    // e.g. "a/b/" gives "b" and keeps "a/b".
    const Case cases[] = {
        {"a/b/c", "a/b", "c", "a/b/c"},
        {"a/b/", "a", "b", "a/b"},
        {"a/b/c/", "a/b", "c", "a/b/c"},
        {"abc", "abc", "abc", "abc"},
        {"/abc", "", "abc", "/abc"},
        {"///", "", nullptr, ""},
        {"", "", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        String removed(c.path);
        removed.RemoveLastPathComponent();
        EXPECT_EQ(c.removed, Value(removed)) << c.path;

        String s(c.path);
        const char* last = s.GetLastPathComponent();
        EXPECT_EQ(std::string(c.last ? c.last : "<null>"), std::string(last ? last : "<null>")) << c.path;
        EXPECT_EQ(c.trimmed, Value(s)) << c.path;
    }
    // An unset string has no last component and stays unset when one is removed.
    String unset;
    EXPECT_EQ(nullptr, unset.GetLastPathComponent());
    unset.RemoveLastPathComponent();
    EXPECT_EQ(nullptr, unset.GetString());
}

TEST(String, Trim)
{
    struct Case { const char* text; const char* chars; int which; const char* expected; };
    // which picks TrimLeft (0), TrimRight (1) or Trim (2); an empty or null set trims nothing.
    const Case cases[] = {
        {"///", "/", 1, ""},
        {"  x", " ", 0, "x"},
        {" x ", "", 2, " x "},
        {" x ", nullptr, 2, " x "},
        {" \tx\t ", " \t", 2, "x"},
        {"xx", "x", 0, ""},
        {"abc", "c", 0, "abc"},
    };
    for (const Case& c : cases)
    {
        String s(c.text);
        if (0 == c.which) s.TrimLeft(c.chars);
        if (1 == c.which) s.TrimRight(c.chars);
        if (2 == c.which) s.Trim(c.chars);
        EXPECT_EQ(c.expected, Value(s)) << "'" << c.text << "' op " << c.which;
    }
    String unset;
    unset.Trim(" ");
    EXPECT_EQ(nullptr, unset.GetString());
}

TEST(String, BorrowedTextIsTheValueUntilAChange)
{
    // A writable array, so a byte can be changed once the string no longer refers to it.
    char text[] = "borrowed/path";
    String s("owned");
    s.Borrow(text);
    // Borrow keeps the given pointer itself.
    EXPECT_EQ(text, s.GetString());
    // Changing a borrowed value first copies it into the string's own storage, so the pointer
    // changes.
    s.Append("/x");
    EXPECT_EQ("borrowed/path/x", Value(s));
    EXPECT_NE(text, s.GetString());
    text[0] = 'B'; // the string no longer refers to it
    EXPECT_EQ("borrowed/path/x", Value(s));

    String t("keep");
    const char* owned = t.GetString();
    t.Borrow("other");
    t.Set(owned); // its own owned text: kept as is, the borrowed one dropped
    EXPECT_EQ(owned, t.GetString());
    EXPECT_EQ("keep", Value(t));
}

TEST(String, TextsFromTheStringsOwnValueAreSafe)
{
    String s("abc/def");
    // Set from a pointer into its own text: "abc/def" + 4 is "def".
    s.Set(s.GetString() + 4);
    EXPECT_EQ("def", Value(s));

    // Appending the string to itself doubles it.
    s.Append(s.GetString());
    EXPECT_EQ("defdef", Value(s));

    String p("a/");
    p.AppendPathComponent(p.GetString()); // trimming would pull the text away mid-join
    EXPECT_EQ("a/a/", Value(p));

    // Append(nullptr) changes nothing, Set(nullptr) unsets the string, and Append on an unset
    // string starts from empty.
    s.Append(nullptr);
    EXPECT_EQ("defdef", Value(s));
    s.Set(nullptr);
    EXPECT_EQ(nullptr, s.GetString());
    s.Append("x");
    EXPECT_EQ("x", Value(s));
}

TEST(String, CopiesAreIndependent)
{
    String a("one");
    // Copy construction and assignment give separate storage, so later changes to one leave the
    // other as it was.
    String b(a);
    b.Append("two");
    EXPECT_EQ("one", Value(a));
    a = b;
    EXPECT_EQ("onetwo", Value(a));
    // Reserve returns a writable buffer; "xyz" and its terminator go straight into a's text while
    // b keeps its own.
    char* reserved = a.Reserve(3);
    ASSERT_NE(nullptr, reserved);
    memcpy(reserved, "xyz", 4);
    EXPECT_EQ("xyz", Value(a));
    EXPECT_EQ("onetwo", Value(b));
}

TEST(String, NullSafeComparisons)
{
    // Null sorts before any text and equals null; the no-case compare ignores case only.
    EXPECT_EQ(-1, Kel_StringCompare(nullptr, "x"));
    EXPECT_EQ(1, Kel_StringCompare("x", nullptr));
    EXPECT_EQ(0, Kel_StringCompare(nullptr, nullptr));
    EXPECT_LT(Kel_StringCompare("a", "b"), 0);
    EXPECT_EQ(0, Kel_StringCompareNoCase("ABC", "abc"));
    EXPECT_EQ(-1, Kel_StringCompareNoCase(nullptr, "x"));

    struct Case { const char* s; const char* affix; bool ends; bool endsNoCase; bool starts; };
    // Case matters except in the NoCase form, an affix longer than the text never matches, an
    // empty affix always does, and null on either side never does.
    const Case cases[] = {
        {"IMAGE.PNG", ".png", false, true, false},
        {"image.png", ".png", true, true, false},
        {"a", "abc", false, false, false},
        {"abc", "", true, true, true},
        {"abc", "ab", false, false, true},
        {nullptr, "a", false, false, false},
        {"a", nullptr, false, false, false},
    };
    for (const Case& c : cases)
    {
        const char* s = c.s ? c.s : "null";
        const char* affix = c.affix ? c.affix : "null";
        EXPECT_EQ(c.ends, Kel_StringEndsWith(c.s, c.affix)) << s << " " << affix;
        EXPECT_EQ(c.endsNoCase, Kel_StringEndsWithNoCase(c.s, c.affix)) << s << " " << affix;
        EXPECT_EQ(c.starts, Kel_StringStartsWith(c.s, c.affix)) << s << " " << affix;
    }
    EXPECT_TRUE(Kel_StringIsEmpty(nullptr));
    EXPECT_TRUE(Kel_StringIsEmpty(""));
    EXPECT_FALSE(Kel_StringIsEmpty(" "));
}

TEST(FixedArrays, OutOfRangeIndicesAreRefused)
{
    // Entries start null; out-of-range sets are ignored and out-of-range gets return null.
    Kel::StringArray strings(nullptr);
    ASSERT_TRUE(strings.Allocate(2));
    strings.SetString(1, "one");
    for (int bad : {-1, 2, 100})
    {
        strings.SetString(bad, "x");
        EXPECT_EQ(nullptr, strings.GetString(bad));
    }
    EXPECT_EQ(nullptr, strings.GetString(0));
    EXPECT_STREQ("one", strings.GetString(1));
    ASSERT_TRUE(strings.Allocate(3)); // replaces the earlier strings
    EXPECT_EQ(3, strings.GetCount());
    EXPECT_EQ(nullptr, strings.GetString(1));

    Kel::IntArray ints(nullptr);
    // Allocate(count, value) fills every entry; Get returns a pointer to the entry, or null out of
    // range.
    ASSERT_TRUE(ints.Allocate(3, -5));
    EXPECT_EQ(3u, ints.GetCount());
    EXPECT_EQ(-5, *ints.Get(2));
    EXPECT_FALSE(ints.IsValidIndex(3));
    EXPECT_FALSE(ints.IsValidIndex(-1));
    EXPECT_EQ(nullptr, ints.Get(-1));

    Kel::ShortArray shorts(nullptr);
    ASSERT_TRUE(shorts.Allocate(4, 7));
    *shorts.Get(3) = -2;
    EXPECT_EQ(-2, *shorts.Get(3));
    EXPECT_EQ(nullptr, shorts.Get(4));
}
