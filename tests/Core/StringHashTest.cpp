/*
 * Checks StringHash, a fixed table that maps a property-name text to its index in a key list. The
 * tests cover Slot, which mixes a seed with a window of bytes after a skipped prefix; the layout
 * (window, table size, seed) the constructor settles on; and Lookup on hits, near misses, bad
 * lists and reused text buffers. Layouts are checked against FirstLayout, which walks the same
 * search through the public Slot. The expected skip is recomputed as the longest prefix shared by
 * any two keys. Keys lose one trailing punctuation character before hashing, so comparisons use
 * Stripped texts, while GetKeys still returns the raw array.
 */
#include "Core/StringHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Kel::StringHash;

namespace {

// Property key lists as the engine's Lua bindings write them, with the
// hints each owner passes.
const char* const kDisplayReadKeys[] = {
    "translate", "scale", "rotate", "getParent", "setReferencePoint", "removeSelf",
    "localToContent", "contentToLocal", "stageBounds#", "stageWidth#", "stageHeight#",
    "numChildren#", "length#", "isVisible", "isHitTestable", "alpha", "parent", "stage",
    "x", "y", "anchorX", "anchorY", "contentBounds", "contentWidth", "contentHeight",
    "toFront", "toBack", "setMask", "maskX", "maskY", "maskScaleX", "maskScaleY",
    "maskRotation", "isHitTestMasked", "_setHasListener",
};
// DisplayWriteKeysNeedTheFourthSize passes 16 as this list's count, so that test must change with
// this array.
const char* const kDisplayWriteKeys[] = {
    "isVisible", "isHitTestable", "alpha", "parent", "stage", "x", "y", "anchorX",
    "anchorY", "stageBounds", "maskX", "maskY", "maskScaleX", "maskScaleY",
    "maskRotation", "isHitTestMasked",
};
const char* const kLineReadKeys[] = {
    "setColor#", "setStrokeColor", "setStroke", "append", "blendMode", "width#",
    "strokeWidth", "stroke", "anchorSegments", "setStrokeVertexColor",
    "strokeVertexCount", "extendedData",
};
const char* const kLineWriteKeys[] = {
    "setColor", "setStrokeColor", "setStroke", "append", "blendMode", "width",
    "strokeWidth", "stroke", "anchorSegments", "strokeVertexCount",
    "setStrokeVertexColor", "strokeExtension",
};
const char* const kShapeReadKeys[] = {
    "path", "fill", "stroke", "blendMode", "setFillColor", "setStrokeColor",
    "strokeWidth", "innerstrokeWidth", "setFillVertexColor", "fillVertexCount",
    "setStrokeVertexColor", "strokeVertexCount", "fillExtendedData", "strokeExtendedData",
};
const char* const kShapeWriteKeys[] = {
    "fill", "stroke", "blendMode", "strokeWidth", "innerStrokeWidth", "fillExtension",
    "strokeExtension",
};
const char* const kTextReadKeys[] = { "text", "size", "setMask", "setTextColor#", "baselineOffset" };
const char* const kTextWriteKeys[] = { "text", "size" };
const char* const kEmbossedKeys[] = {
    "setText", "setSize", "setEmbossColor", "setTextColor", "setFillColor",
};
const char* const kSpriteReadKeys[] = {
    "timeScale", "frame", "numFrames", "isPlaying", "sequence", "play", "pause",
    "setSequence", "setFrame", "useFrameForAnchors",
};
const char* const kSpriteWriteKeys[] = { "timeScale", "frame", "numFrames", "isPlaying", "sequence" };
const char* const kCaptureKeys[] = { "width", "height", "pixelWidth", "pixelHeight", "newCaptureEvent" };
const char* const kEmitterKeys[] = {
    "absolutePosition", "gravityx", "gravityy", "startColorRed", "startColorGreen",
    "startColorBlue", "startColorAlpha", "startColorVarianceRed", "startColorVarianceGreen",
    "startColorVarianceBlue", "startColorVarianceAlpha", "finishColorRed",
    "finishColorGreen", "finishColorBlue", "finishColorAlpha", "finishColorVarianceRed",
    "finishColorVarianceGreen", "finishColorVarianceBlue", "finishColorVarianceAlpha",
    "startParticleSize", "startParticleSizeVariance", "finishParticleSize",
    "finishParticleSizeVariance", "maxRadius", "maxRadiusVariance", "minRadius",
    "minRadiusVariance", "rotatePerSecond", "rotatePerSecondVariance", "rotationStart",
    "rotationStartVariance", "rotationEnd", "rotationEndVariance", "speed", "speedVariance",
    "emissionRateInParticlesPerSeconds", "radialAcceleration", "radialAccelVariance",
    "tangentialAcceleration", "tangentialAccelVariance", "sourcePositionVariancex",
    "sourcePositionVariancey", "angle", "angleVariance", "particleLifespan",
    "particleLifespanVariance", "duration", "maxParticles", "start", "stop", "pause", "state",
};

// One engine key list with the hints its owner passes; name is the array's identifier, filled in
// by KEY_LIST, and labels SCOPED_TRACE output.
struct KeyList
{
    const char* name;
    const char* const* keys;
    // Counted by KEY_LIST from the array's size, which only works on a true array, never on a
    // pointer.
    uint32_t count;
    // Where the layout search starts; with these hints the build never uses a seed below seedHint
    // or a window below max(windowHint, 1) whenever FirstLayout finds a layout.
    uint32_t seedHint;
    uint32_t windowHint;
};

// #keys turns the array name into the trace label and sizeof(keys) / sizeof(keys[0]) gives its
// entry count, e.g. 16 for kDisplayWriteKeys.
#define KEY_LIST(keys, seed, window) { #keys, keys, sizeof(keys) / sizeof(keys[0]), seed, window }

// EngineKeyListsBuildAtTheirHintsAndFindEveryKey checks that these hints alone reproduce the table
// FirstLayout predicts for each list.
const KeyList kEngineLists[] = {
    KEY_LIST(kDisplayReadKeys, 33, 15),
    KEY_LIST(kDisplayWriteKeys, 12, 6),
    KEY_LIST(kLineReadKeys, 20, 2),
    KEY_LIST(kLineWriteKeys, 3, 3),
    KEY_LIST(kShapeReadKeys, 19, 2),
    KEY_LIST(kShapeWriteKeys, 10, 2),
    KEY_LIST(kTextReadKeys, 2, 2),
    KEY_LIST(kTextWriteKeys, 0, 1),
    KEY_LIST(kEmbossedKeys, 4, 9),
    KEY_LIST(kSpriteReadKeys, 25, 7),
    KEY_LIST(kSpriteWriteKeys, 1, 1),
    KEY_LIST(kCaptureKeys, 2, 1),
    KEY_LIST(kEmitterKeys, 12, 14),
};

StringHash* Build(const KeyList& list)
{
    // Passes the list's count twice, then both hints; the caller owns the returned object and here
    // wraps it in a unique_ptr.
    return new StringHash(nullptr, list.keys, list.count, list.count, list.seedHint,
                          list.windowHint, __FILE__, __LINE__);
}

// The key as the hash compares it: one trailing ASCII punctuation character removed, e.g.
// "stageBounds#" becomes "stageBounds" and "a##" becomes "a#".
std::string Stripped(const char* key)
{
    std::string s(key);
    // The unsigned char cast keeps bytes above 0x7F in the range ispunct accepts, and such a byte
    // is not punctuation, so a key ending in one keeps it.
    if (!s.empty() && ispunct(static_cast<unsigned char>(s.back())))
    {
        s.pop_back();
    }
    return s;
}

// The first (window, size, seed) that lays the keys out without collision,
// in the documented search order, computed here from Slot alone.
struct Layout { uint32_t window, size, seed; };

// Tries windows from max(windowHint, 1) up to the longest key's length; for each window, sizes
// from count + 7 up in steps of 11; for each size, seeds from seedHint to 33. It returns the first
// combination whose Slot values are all distinct, or false if none is.
bool FirstLayout(const std::vector<std::string>& keys, uint32_t skip, uint32_t seedHint,
                 uint32_t windowHint, Layout& out)
{
    const uint32_t count = uint32_t(keys.size());
    size_t longest = 0;
    for (const auto& k : keys) { longest = std::max(longest, k.size()); }
    for (uint32_t w = std::max(windowHint, 1u); w <= longest; ++w)
    {
        // A list whose first size already passes 254 gets no layout; 248 keys give 248 + 7 = 255
        // and stop here.
        if (count + 7 > 254) { break; }
        uint32_t prev = 0;
        // prev is 0 only on the first pass; sizes go on while the previous size is at most 243, so
        // none exceeds 254. With 3 keys the sizes are 10, 21, ..., 241, 252.
        for (uint32_t n = count + 7; 0 == prev || prev <= 243; prev = n, n += 11)
        {
            // A seedHint of 34 or more leaves this loop empty, so no layout is found from such a
            // hint.
            for (uint32_t i = seedHint; i < 34; ++i)
            {
                std::set<uint32_t> slots;
                // The set drops repeated slots, so its size reaches count only when no two keys
                // collide.
                for (const auto& k : keys) { slots.insert(StringHash::Slot(k.c_str(), i, skip, w, n)); }
                if (slots.size() == count)
                {
                    out = { w, n, i };
                    return true;
                }
            }
        }
    }
    return false;
}

TEST(StringHash, SlotFollowsTheMixingFormula)
{
    // "width" with seed index 1 (5381), skip 0, window 1, 10 slots:
    //   5381 ^ 'w' (119) = 5490; 5381 rotated right by 6 = 84 + (5 << 26) = 335544404;
    //   h = 5490 + 335544404 = 335549894; slot = h % 10 = 4.
    EXPECT_EQ(4u, StringHash::Slot("width", 1, 0, 1, 10));
    // A modulus far above 10 checks the whole mixed value 335549894, not just its residue mod 10.
    EXPECT_EQ(335549894u % 1000003u, StringHash::Slot("width", 1, 0, 1, 1000003));

    // Window wrap: "ab" with window 3 mixes 'a', 'b', then 'a' again.
    //   h0 = 17
    //   h1 = (17 ^ 97) + ror(17, 6) = 112 + (17 << 26) = 1140850800
    //   h2 = (h1 ^ 98) + ror(h1, 6)
    //   h3 = (h2 ^ 97) + ror(h2, 6)
    auto ror = [](uint32_t h) { return (h >> 6) | (h << 26); };
    uint32_t h = 17;
    h = (h ^ 97u) + ror(h);
    EXPECT_EQ(1140850800u, h);
    // Only h1 is pinned by hand; the final h is checked through Slot with a 3-byte window over the
    // 2-byte text.
    h = (h ^ 98u) + ror(h);
    h = (h ^ 97u) + ror(h);
    EXPECT_EQ(h % 65521u, StringHash::Slot("ab", 0, 0, 3, 65521));

    // Skip: a text shorter than the skip steps onto its terminator and then
    // to its second byte (p = 1, 2, then 1), so "ab" with skip 3 starts
    // mixing at 'b' exactly as skip 1 does.
    EXPECT_EQ(StringHash::Slot("ab", 5, 1, 4, 65521), StringHash::Slot("ab", 5, 3, 4, 65521));
    // Bytes above 0x7F are mixed sign-extended.
    uint32_t hs = 17;
    // 0xE9 read as a signed byte is -23, which widens to 0xFFFFFFE9 before the XOR.
    hs = (hs ^ 0xFFFFFFE9u) + ror(hs);
    EXPECT_EQ(hs % 65521u, StringHash::Slot("\xE9", 0, 0, 1, 65521));
}

// The hash exactly as documented, one step at a time.
uint32_t ReferenceSlot(const char* text, uint32_t seedIndex, uint32_t skip, uint32_t window,
                       uint32_t tableSize)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    uint32_t h = StringHash::GetSeed(seedIndex);
    uint32_t p = 0;
    // Each skip step moves p one byte on, but a terminator sends it to 1, not 0, so "x" with any
    // skip of 1 or more settles at p = 1, its terminator.
    for (uint32_t i = 0; i < skip; ++i) { p = s[p] ? p + 1 : 1; }
    for (uint32_t i = 0; i < window; ++i)
    {
        // Reaching the terminator while mixing wraps to byte 0, so the terminator is never mixed;
        // "x" at p = 1 mixes 'x' on every window step.
        if (!s[p]) { p = 0; }
        // The int8_t then int32_t casts sign-extend the byte, as Slot does for bytes above 0x7F.
        h = (h ^ uint32_t(int32_t(int8_t(s[p])))) + ((h >> 6) | (h << 26));
        ++p;
    }
    return h % tableSize;
}

TEST(StringHash, SlotMatchesTheStepwiseWalkForEverySkip)
{
    // Short texts against long skips exercise the wrap past the terminator.
    const char* const texts[] = { "x", "ab", "abc", "alpha", "stageBounds", "\xE9t\xE9", "sourcePositionVariancex" };
    for (const char* text : texts)
    {
        for (uint32_t skip = 0; skip <= 30; ++skip)
        {
            for (uint32_t window = 1; window <= 16; window += 3)
            {
                // Seed 7 and 251 slots stay fixed; skips up to 30 run far past every text's end,
                // and windows 1, 4, 7, 10, 13, 16 fall both under and over the texts' lengths.
                EXPECT_EQ(ReferenceSlot(text, 7, skip, window, 251),
                          StringHash::Slot(text, 7, skip, window, 251))
                    << text << " skip " << skip << " window " << window;
            }
        }
    }
}

TEST(StringHash, WidthHeightInvalidateBuildsAtTheFirstSize)
{
    const char* const keys[] = { "width", "height", "invalidate" };
    // With seed hint 1 and window hint 1 the first size tried, 3 + 7 = 10, already separates the
    // three keys, so the search stops there.
    StringHash hash(nullptr, keys, 3, 3, 1, 1, __FILE__, __LINE__);
    // No two keys share a first character, so nothing is skipped.
    EXPECT_EQ(0u, hash.GetSkip());
    EXPECT_EQ(10u, hash.GetTableSize());
    EXPECT_EQ(1u, hash.GetSeedIndex());
    EXPECT_EQ(1u, hash.GetWindow());
    for (uint32_t s = 0; s < 10; ++s)
    {
        // Each slot holds a key index or -1: "width" at 4, as traced in
        // SlotFollowsTheMixingFormula, "height" at 9, "invalidate" at 8, the other seven empty.
        const int expected = (4 == s) ? 0 : (9 == s) ? 1 : (8 == s) ? 2 : -1;
        EXPECT_EQ(expected, hash.GetSlot(s)) << "slot " << s;
    }
}

TEST(StringHash, DisplayWriteKeysNeedTheFourthSize)
{
    // 16 keys give sizes 23, 34, 45 and 56 in the search; the count passed must match the array's
    // length.
    StringHash hash(nullptr, kDisplayWriteKeys, 16, 16, 12, 6, __FILE__, __LINE__);
    EXPECT_EQ(9u, hash.GetSkip()); // isHitTestable / isHitTestMasked
    EXPECT_EQ(56u, hash.GetTableSize());
    EXPECT_EQ(12u, hash.GetSeedIndex());
    EXPECT_EQ(6u, hash.GetWindow());

    // Sizes 23, 34 and 45 fail for every seed from the hint on.
    std::vector<std::string> keys(kDisplayWriteKeys, kDisplayWriteKeys + 16);
    // Recomputes the earlier sizes through Slot with skip 9 and window 6, showing every seed from
    // 12 collides there, so 56 is the first size that can work.
    for (uint32_t n : { 23u, 34u, 45u })
    {
        for (uint32_t i = 12; i < 34; ++i)
        {
            std::set<uint32_t> slots;
            for (const auto& k : keys) { slots.insert(StringHash::Slot(k.c_str(), i, 9, 6, n)); }
            EXPECT_LT(slots.size(), keys.size()) << "size " << n << " seed " << i;
        }
    }

    // A second build from the same input gives identical slots, so the layout depends only on the
    // arguments.
    StringHash again(nullptr, kDisplayWriteKeys, 16, 16, 12, 6, __FILE__, __LINE__);
    for (uint32_t s = 0; s < 56; ++s)
    {
        EXPECT_EQ(hash.GetSlot(s), again.GetSlot(s));
    }
}

TEST(StringHash, EngineKeyListsBuildAtTheirHintsAndFindEveryKey)
{
    for (const KeyList& list : kEngineLists)
    {
        SCOPED_TRACE(list.name);
        // Build returns an owned pointer; unique_ptr frees it at the end of each list's iteration.
        std::unique_ptr<StringHash> hash(Build(list));
        std::vector<std::string> stripped;
        for (uint32_t i = 0; i < list.count; ++i) { stripped.push_back(Stripped(list.keys[i])); }

        uint32_t skip = 0;
        for (size_t i = 0; i < stripped.size(); ++i)
        {
            for (size_t j = i + 1; j < stripped.size(); ++j)
            {
                uint32_t n = 0;
                // Comparing past the shorter key's end reads the '\0' std::string keeps at size(),
                // which ends the match.
                while (n < stripped[i].size() && stripped[i][n] == stripped[j][n]) { ++n; }
                skip = std::max(skip, n);
            }
        }
        EXPECT_EQ(skip, hash->GetSkip());

        // The layout is the first one the documented search meets from the
        // list's hints, so the hints alone decide the table.
        Layout first = {};
        // ASSERT leaves the whole test, not just this list, if FirstLayout finds no layout.
        ASSERT_TRUE(FirstLayout(stripped, skip, list.seedHint, list.windowHint, first));
        EXPECT_EQ(first.window, hash->GetWindow());
        EXPECT_EQ(first.size, hash->GetTableSize());
        EXPECT_EQ(first.seed, hash->GetSeedIndex());
        EXPECT_LE(hash->GetTableSize(), 254u);

        // GetKeys hands back the caller's array pointer itself.
        EXPECT_EQ(list.keys, hash->GetKeys());
        EXPECT_EQ(list.count, hash->GetKeyCount());
        int occupied = 0;
        // Each bool counts 0 or 1: exactly count slots hold an index and all the others hold -1.
        for (uint32_t s = 0; s < hash->GetTableSize(); ++s) { occupied += hash->GetSlot(s) >= 0; }
        EXPECT_EQ(int(list.count), occupied);

        for (uint32_t i = 0; i < list.count; ++i)
        {
            const std::string& key = stripped[i];
            EXPECT_EQ(int(i), hash->Lookup(key.c_str())) << key;
            EXPECT_STREQ(key.c_str(), hash->GetKey(i));
            // A key stored with a trailing punctuation mark is found only without it.
            if (key != list.keys[i])
            {
                EXPECT_EQ(-1, hash->Lookup(list.keys[i])) << list.keys[i];
            }
            // Near misses: a prefix, an extension, another case.
            const std::string misses[] = {
                key.substr(0, key.size() - 1), key + "X", key + "#",
                std::string(1, char(toupper(key[0]) == key[0] ? tolower(key[0]) : toupper(key[0])))
                    + key.substr(1),
            };
            // A near miss that is itself a key of the list is skipped; for a one-character key the
            // prefix miss is the empty text.
            for (const std::string& miss : misses)
            {
                if (std::find(stripped.begin(), stripped.end(), miss) == stripped.end())
                {
                    EXPECT_EQ(-1, hash->Lookup(miss.c_str())) << miss;
                }
            }
        }
        // Texts that are keys of no list: empty, null and two unrelated names.
        EXPECT_EQ(-1, hash->Lookup(""));
        EXPECT_EQ(-1, hash->Lookup(nullptr));
        EXPECT_EQ(-1, hash->Lookup("_properties"));
        EXPECT_EQ(-1, hash->Lookup("removeEventListener"));
    }
}

TEST(StringHash, HintsDecideWhereTheSearchStarts)
{
    // With the seed hint at 0 the search may settle on an earlier seed; with
    // a later hint it never goes below it.
    const char* const keys[] = { "width", "height", "invalidate" };
    // Every seed hint 0..33 with window hints 0..3; where FirstLayout finds a layout the build
    // must match it.
    for (uint32_t seed = 0; seed < 34; ++seed)
    {
        for (uint32_t window = 0; window <= 3; ++window)
        {
            StringHash hash(nullptr, keys, 3, 3, seed, window, __FILE__, __LINE__);
            Layout first = {};
            std::vector<std::string> v(keys, keys + 3);
            if (FirstLayout(v, 0, seed, window, first))
            {
                EXPECT_EQ(first.seed, hash.GetSeedIndex()) << seed << "/" << window;
                EXPECT_EQ(first.window, hash.GetWindow()) << seed << "/" << window;
                EXPECT_EQ(first.size, hash.GetTableSize()) << seed << "/" << window;
                EXPECT_GE(hash.GetSeedIndex(), seed);
                // A window hint of 0 acts as 1, as FirstLayout's max(windowHint, 1) assumes.
                EXPECT_GE(hash.GetWindow(), std::max(window, 1u));
            }
            // Runs even when FirstLayout finds nothing from these hints; the build must still find
            // all three keys.
            for (int i = 0; i < 3; ++i) { EXPECT_EQ(i, hash.Lookup(keys[i])); }
        }
    }
}

TEST(StringHash, SkipIsTheLongestSharedPrefix)
{
    // Each case pairs keys with the longest prefix any two share: "anchor" is 6, "mask" is 4 since
    // "maskX" and "maskScaleX" part at the fifth byte, "text" is 4.
    const struct { std::vector<const char*> keys; uint32_t skip; } cases[] = {
        { { "anchorX", "anchorY" }, 6 },
        { { "x", "y", "alpha" }, 0 },
        { { "mask", "maskX", "maskScaleX" }, 4 },
        { { "text", "textColor#", "size" }, 4 },
    };
    for (const auto& c : cases)
    {
        StringHash hash(nullptr, c.keys.data(), uint32_t(c.keys.size()), 0, 0, 1, __FILE__, __LINE__);
        EXPECT_EQ(c.skip, hash.GetSkip()) << c.keys[0];
        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            // Lookups use the stripped text, so "textColor#" is found as "textColor".
            EXPECT_EQ(int(i), hash.Lookup(Stripped(c.keys[i]).c_str())) << c.keys[i];
        }
    }
    const char* const anchors[] = { "anchorX", "anchorY" };
    StringHash hash(nullptr, anchors, 2, 2, 0, 1, __FILE__, __LINE__);
    // Near misses that share the skipped prefix are still rejected: a shorter text, a longer one
    // and a different last character.
    EXPECT_EQ(-1, hash.Lookup("anch"));
    EXPECT_EQ(-1, hash.Lookup("anchorXY"));
    EXPECT_EQ(-1, hash.Lookup("anchorZ"));
}

TEST(StringHash, OneTrailingPunctuationCharacterIsDropped)
{
    // One mark dropped, a different mark dropped, only the last of two marks dropped, and a key
    // ending above 0x7F left whole.
    const char* const keys[] = { "stageBounds#", "query?", "a##", "caf\xC3\xA9", "plain" };
    StringHash hash(nullptr, keys, 5, 5, 0, 1, __FILE__, __LINE__);
    EXPECT_EQ(0, hash.Lookup("stageBounds"));
    EXPECT_EQ(-1, hash.Lookup("stageBounds#"));
    EXPECT_EQ(1, hash.Lookup("query"));
    EXPECT_EQ(2, hash.Lookup("a#"));
    EXPECT_EQ(-1, hash.Lookup("a"));
    EXPECT_EQ(3, hash.Lookup("caf\xC3\xA9")); // bytes above 0x7F are not punctuation
    EXPECT_EQ(4, hash.Lookup("plain"));
    // GetKeys keeps the raw spelling while GetKey returns the stripped text that lookups compare
    // against.
    EXPECT_STREQ("stageBounds#", hash.GetKeys()[0]);
    EXPECT_STREQ("stageBounds", hash.GetKey(0));
}

TEST(StringHash, SingleKeyListsUseOneSlot)
{
    const struct { const char* key; const char* found; } cases[] = {
        { "text", "text" },
        { "stageBounds#", "stageBounds" },
        { "", nullptr }, // an adapter without named properties
        { "#", nullptr },
    };
    for (const auto& c : cases)
    {
        // The hints 7 and 5 play no part for a single key: one slot holding index 0, with seed 0,
        // window 1 and skip 0.
        StringHash hash(nullptr, &c.key, 1, 1, 7, 5, __FILE__, __LINE__);
        EXPECT_EQ(1u, hash.GetTableSize()) << c.key;
        EXPECT_EQ(0, hash.GetSlot(0));
        EXPECT_EQ(0u, hash.GetSeedIndex());
        EXPECT_EQ(1u, hash.GetWindow());
        EXPECT_EQ(0u, hash.GetSkip());
        // "" and "#" both strip to an empty key, which Lookup never reports, so those cases have
        // no text to find.
        if (c.found)
        {
            EXPECT_EQ(0, hash.Lookup(c.found));
        }
        // Every text lands in slot 0; the comparison rejects the others.
        for (const char* other : { "", "x", "texts", "tex", "stageBounds#", "#" })
        {
            if (!c.found || 0 != strcmp(other, c.found))
            {
                EXPECT_EQ(-1, hash.Lookup(other)) << c.key << " / " << other;
            }
        }
        EXPECT_EQ(-1, hash.Lookup(nullptr));
    }
}

TEST(StringHash, BadListsNeverCrashAndFindNothingWrong)
{
    // Hints past the longest key: the hinted search has nothing to try, the
    // full search still lays the keys out.
    const char* const shortKeys[] = { "x", "y", "alpha" };
    StringHash late(nullptr, shortKeys, 3, 3, 33, 9, __FILE__, __LINE__);
    EXPECT_GT(late.GetTableSize(), 0u);
    for (int i = 0; i < 3; ++i) { EXPECT_EQ(i, late.Lookup(shortKeys[i])); }
    EXPECT_EQ(-1, late.Lookup("z"));

    // A seed hint outside the seed table starts from seed 0.
    StringHash badSeed(nullptr, shortKeys, 3, 3, 99, 1, __FILE__, __LINE__);
    for (int i = 0; i < 3; ++i) { EXPECT_EQ(i, badSeed.Lookup(shortKeys[i])); }

    // Two keys equal once stripped can never be told apart.
    const char* const dup[] = { "alpha", "alpha#", "beta" };
    StringHash duplicate(nullptr, dup, 3, 3, 0, 1, __FILE__, __LINE__);
    // With a duplicate no layout exists, shown as table size 0; every lookup then misses, even the
    // distinct "beta".
    EXPECT_EQ(0u, duplicate.GetTableSize());
    for (const char* k : { "alpha", "beta", "gamma", "" }) { EXPECT_EQ(-1, duplicate.Lookup(k)); }

    // More keys than a 254-slot table of 16-bit entries can hold.
    std::vector<std::string> many;
    // 248 + 7 = 255 is past 254 before any size is tried.
    for (int i = 0; i < 248; ++i) { many.push_back("key" + std::to_string(i)); }
    std::vector<const char*> manyPtrs;
    // many lives until the test ends, so these pointers stay valid for the build and the lookup.
    for (const auto& s : many) { manyPtrs.push_back(s.c_str()); }
    StringHash tooMany(nullptr, manyPtrs.data(), 248, 248, 0, 1, __FILE__, __LINE__);
    EXPECT_EQ(0u, tooMany.GetTableSize());
    EXPECT_EQ(-1, tooMany.Lookup("key0"));

    // No keys at all.
    StringHash none(nullptr, nullptr, 0, 0, 0, 1, __FILE__, __LINE__);
    EXPECT_EQ(-1, none.Lookup("x"));

    // An empty key among others takes no slot and is never found.
    const char* const withEmpty[] = { "x", "", "y" };
    StringHash empty(nullptr, withEmpty, 3, 3, 0, 1, __FILE__, __LINE__);
    EXPECT_EQ(0, empty.Lookup("x"));
    EXPECT_EQ(-1, empty.Lookup(""));
    EXPECT_EQ(2, empty.Lookup("y"));
}

TEST(StringHash, SevenKeyConstructorMatchesTheEightKeyOne)
{
    // The seven-argument form matches the eight-argument one given 0 in its extra place and
    // another file and line, so none of these change the layout here.
    StringHash a(nullptr, kEmitterKeys, 52, 12, 14, __FILE__, __LINE__);
    StringHash b(nullptr, kEmitterKeys, 52, 0, 12, 14, "elsewhere.cpp", 1);
    ASSERT_EQ(a.GetTableSize(), b.GetTableSize());
    EXPECT_EQ(a.GetSeedIndex(), b.GetSeedIndex());
    EXPECT_EQ(a.GetWindow(), b.GetWindow());
    for (uint32_t s = 0; s < a.GetTableSize(); ++s) { EXPECT_EQ(a.GetSlot(s), b.GetSlot(s)); }
}

} // namespace

// Lookups remember recent answers by key address, and turn away at once a
// text whose first two bytes no key has; a buffer reused for another text
// (as a collected Lua string's memory is) must get the new text's answer,
// whatever the order of lists and texts.
TEST(StringHash, AReusedKeyAddressIsAnsweredByItsNewText)
{
    // Seven-argument builds of both display lists at their engine hints.
    StringHash read(nullptr, kDisplayReadKeys, sizeof(kDisplayReadKeys) / sizeof(kDisplayReadKeys[0]),
                    33, 15, __FILE__, __LINE__);
    StringHash write(nullptr, kDisplayWriteKeys, sizeof(kDisplayWriteKeys) / sizeof(kDisplayWriteKeys[0]),
                     12, 6, __FILE__, __LINE__);
    // Keys of one list only, "stageBounds" (a key of both once stripped), near misses, one- and
    // two-byte prefixes, the empty text and a non-ASCII text.
    const char* const texts[] = { "x", "y", "xy", "", "alpha", "alph", "alphas", "maskX", "maskY",
                                  "translate", "isVisible", "stageBounds", "stageBounds#", "rotation",
                                  "a", "s", "st", "stage", "stag", "xScale", "_properties", "\xC3\xA9" };
    // Ground truth by linear search over the stripped keys; an empty text never matches.
    auto expected = [](const StringHash& hash, const char* text) {
        for (uint32_t i = 0; i < hash.GetKeyCount(); ++i)
        {
            if (text[0] && 0 == strcmp(text, hash.GetKey(i)))
            {
                return int(i);
            }
        }
        return -1;
    };
    // One buffer for every text, so each lookup sees the same address with new contents; 32 bytes
    // hold the longest text, "stageBounds#".
    char buffer[32];
    // Three rounds, so each text also arrives after the buffer has held every other text.
    for (int round = 0; round < 3; ++round)
    {
        for (const char* text : texts)
        {
            strcpy(buffer, text);
            // read, write, then read again: the last lookup follows one on another table at the
            // same address.
            for (const StringHash* hash : { &read, &write, &read })
            {
                EXPECT_EQ(expected(*hash, text), hash->Lookup(buffer)) << text;
            }
        }
    }
}
