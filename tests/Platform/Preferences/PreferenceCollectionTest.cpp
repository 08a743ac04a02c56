// Preferences, the read result's not-found flag, and collections: unique
// keys in insertion order, merging, removal, and assigning a collection to
// itself (which once cleared it).
#include "PlatformInterface/PreferenceCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kel::Preference;
using Kel::PreferenceCollection;
using Kel::PreferenceValue;

namespace {

// "key=value" for every entry, in order.
std::string Entries(const PreferenceCollection& c)
{
    // Entries adds the separating space only once out holds something, so an empty collection
    // gives "" and a single entry gives "volume=1" with no leading blank.
    std::string out;
    for (int i = 0; i < c.GetCount(); ++i)
    {
        const Preference* p = c.GetByIndex(i);
        // Each value is printed through ToString, so a boolean shows as "true" and 1.5 as "1.5";
        // the expected strings below depend on that text form.
        out += (out.empty() ? "" : " ") + std::string(p->GetKeyName()) + "=" + *p->GetValue().ToString().GetValue();
    }
    return out;
}

// Abc returns a fresh a=1 b=2 c=3 by value, so every test edits its own collection.
PreferenceCollection Abc()
{
    PreferenceCollection c;
    c.Add("a", PreferenceValue(int32_t(1)));
    c.Add("b", PreferenceValue(int32_t(2)));
    c.Add("c", PreferenceValue(int32_t(3)));
    return c;
}

} // anonymous namespace

TEST(PreferenceCollection, KeysAreUniqueAndKeepTheirOrder)
{
    PreferenceCollection c;
    EXPECT_TRUE(c.Add("volume", PreferenceValue(int32_t(1))));
    // An Add whose key already exists answers false and keeps the first value.
    EXPECT_FALSE(c.Add("volume", PreferenceValue(int32_t(2))));
    EXPECT_EQ("volume=1", Entries(c));

    PreferenceCollection other;
    other.Add("music", PreferenceValue(true));
    other.Add("volume", PreferenceValue(int32_t(2)));
    c.Add("speed", PreferenceValue(1.5));
    // Trace: c is volume=1 speed=1.5 and other is music volume=2; after Merge, volume holds 2 at
    // its old first place and music is appended after speed.
    c.Merge(other);
    EXPECT_EQ("volume=2 speed=1.5 music=true", Entries(c)) << "merging replaces values in place and appends new keys";

    // The copy is independent: its fourth entry leaves c at three entries, and c cannot find
    // "extra".
    PreferenceCollection copy(c);
    copy.Add("extra", PreferenceValue("x"));
    EXPECT_EQ(3, c.GetCount());
    EXPECT_EQ(4, copy.GetCount());
    EXPECT_EQ(nullptr, c.GetByKey("extra"));
}

TEST(PreferenceCollection, RemovingClosesTheGap)
{
    PreferenceCollection c = Abc();
    // Removing index 1 (b) moves c down to index 1, so index 2 is now past the end; reading it
    // gives null and removing it gives false.
    EXPECT_TRUE(c.RemoveByIndex(1));
    EXPECT_EQ("a=1 c=3", Entries(c));
    EXPECT_EQ(nullptr, c.GetByIndex(2));
    EXPECT_FALSE(c.RemoveByIndex(2));
    // A negative index is refused, not counted from the end.
    EXPECT_FALSE(c.RemoveByIndex(-1));
    EXPECT_TRUE(c.RemoveByKey("a"));
    EXPECT_EQ("c=3", Entries(c));
    EXPECT_FALSE(c.RemoveByKey("a"));
    EXPECT_FALSE(c.Contains("b"));
    // A null key is answered with false rather than looked up.
    EXPECT_FALSE(c.Contains(nullptr));
    c.Clear();
    EXPECT_EQ(0, c.GetCount());
    EXPECT_EQ(nullptr, c.GetByKey("c"));
}

TEST(PreferenceCollection, AssigningACollectionToItselfChangesNothing)
{
    PreferenceCollection c = Abc();
    // The first entry's address is kept to check that assigning to itself neither copies nor frees
    // the entries.
    const Preference* first = c.GetByIndex(0);
    PreferenceCollection& same = c;
    c = same;
    EXPECT_EQ("a=1 b=2 c=3", Entries(c));
    EXPECT_EQ(first, c.GetByIndex(0)) << "entries are kept, not copied";
    // Merging with itself only replaces each key's value with the same value, so nothing is
    // appended.
    c.Merge(same);
    EXPECT_EQ("a=1 b=2 c=3", Entries(c));

    PreferenceCollection other;
    other.Add("z", PreferenceValue(false));
    // Assignment replaces other's z entry entirely; it does not merge.
    other = c;
    EXPECT_EQ("a=1 b=2 c=3", Entries(other));
}

TEST(PreferenceCollection, NullKeysAreEmptyKeys)
{
    // A null key name is kept as the empty key.
    const Preference p((const char*)nullptr, PreferenceValue(int32_t(7)));
    EXPECT_STREQ("", p.GetKeyName());
    // An empty shared key pointer also reads as "", and the value is the default PreferenceValue.
    const Preference shared{Kel::SharedPtr<std::string>()};
    EXPECT_STREQ("", shared.GetKeyName());
    EXPECT_EQ(PreferenceValue(), shared.GetValue());

    PreferenceCollection c;
    c.Add(p);
    // The entry added with a null key is found under "".
    ASSERT_NE(nullptr, c.GetByKey(""));
    EXPECT_EQ(PreferenceValue(int32_t(7)), c.GetByKey("")->GetValue());
}

TEST(PreferenceCollection, ReadResultsTellNotFoundFromFailed)
{
    // FailedWith gives a failure that is not the not-found kind and carries the default value.
    const Preference::ReadValueResult failed = Preference::ReadValueResult::FailedWith("broken");
    EXPECT_TRUE(failed.HasFailed());
    EXPECT_FALSE(failed.WasValueNotFound());
    EXPECT_EQ(PreferenceValue(), failed.GetValue());

    Preference::ReadValueResult copy = Preference::ReadValueResult::SucceededWith(PreferenceValue(2.0));
    // Assigning the kValueNotFound constant over a success turns the copy into a failure marked
    // not-found, with its own message.
    copy = Preference::ReadValueResult::kValueNotFound;
    EXPECT_TRUE(copy.HasFailed());
    EXPECT_TRUE(copy.WasValueNotFound());
    EXPECT_STREQ("Preference not found.", copy.GetMessage());

    const Preference::ReadValueResult found = Preference::ReadValueResult::SucceededWith(PreferenceValue("v"));
    EXPECT_TRUE(found.HasSucceeded());
    EXPECT_EQ(PreferenceValue("v"), found.GetValue());
}
