#include "Core/StringHash.h"

#include "Core/Log.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kel
{

static const uint32_t kSeeds[StringHash::kSeedCount] =
{
    17, 5381, 27541, 29191, 29611, 31321, 34429, 36739, 40099, 40591,
    42589, 46691, 50821, 54251, 56897, 57793, 65213, 65599, 68111, 72073,
    76147, 84631, 89041, 93563, 28813, 37633, 43201, 47629, 60493, 63949,
    65713, 69313, 73009, 76801,
};

static void Report(const char* level, const char* sourceFile, int sourceLine, const char* what)
{
    Kel_Log("%s: StringHash for the key list at %s:%d: %s\n",
            level, sourceFile ? sourceFile : "?", sourceLine, what);
}

uint32_t StringHash::GetSeed(uint32_t seedIndex)
{
    return kSeeds[seedIndex < kSeedCount ? seedIndex : 0];
}

uint32_t StringHash::Slot(const char* text, uint32_t seedIndex, uint32_t skip,
                          uint32_t window, uint32_t tableSize)
{
    if (0 == tableSize)
    {
        return 0;
    }
    uint32_t h = GetSeed(seedIndex);
    // An empty text has nothing to mix, and the wrap below would step past
    // its terminator.
    if (!text || !text[0])
    {
        return h % tableSize;
    }

    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    // The skip walks forward one byte per step; from the terminator it goes
    // to the second byte (p = 1), not the first. Owners' hints were tuned
    // for exactly this walk, so a text shorter than the skip lands where
    // that walk would put it, computed here without stepping.
    uint32_t p = uint32_t(strnlen(text, skip));
    if (p < skip)
    {
        p = 1 + (skip - p - 1) % p;
    }
    for (uint32_t i = 0; i < window; ++i)
    {
        if (!s[p])
        {
            p = 0;
        }
        const uint32_t ch = uint32_t(int32_t(int8_t(s[p])));
        h = (h ^ ch) + ((h >> 6) | (h << 26));
        ++p;
    }
    return h % tableSize;
}

StringHash::StringHash(Kel_Allocator* allocator, const char* const* keys, uint32_t keyCount,
                       uint32_t reservedCount, uint32_t seedIndexHint, uint32_t windowHint,
                       const char* sourceFile, int sourceLine)
:   fFirstBytes{},
    fSecondBytes{},
    fSeedIndex(seedIndexHint),
    fWindow(windowHint > 1 ? windowHint : 1),
    fSkip(0),
    fKeyCount(keyCount),
    fKeys(keys),
    fCopies(nullptr),
    fTableSize(0),
    fTable(nullptr),
    fAllocator(allocator)
{
    (void)reservedCount;
    Build(seedIndexHint, windowHint, sourceFile, sourceLine);
}

StringHash::StringHash(Kel_Allocator* allocator, const char* const* keys, uint32_t keyCount,
                       uint32_t seedIndexHint, uint32_t windowHint,
                       const char* sourceFile, int sourceLine)
:   StringHash(allocator, keys, keyCount, keyCount, seedIndexHint, windowHint,
               sourceFile, sourceLine)
{
}

namespace {

// The answers to recent lookups, by list and key address. Keys come from
// Lua, whose strings are interned: a property name in a game's code is one
// string at one address for as long as the code lives, and the same few
// names are looked up over and over in a frame, most of them in two or
// three lists of a proxy's chain. An address may be reused by another
// string once the first is collected, so a hit also compares the text kept
// with the answer. One cache per thread: lists are shared by every Lua
// state of the process.
struct RecentLookup
{
    const StringHash* hash;
    const char* key;
    int index;
    char text[20]; // the key's text; longer keys are not kept
};

const uint32_t kRecentLookups = 256;

thread_local RecentLookup tRecent[kRecentLookups];
static_assert(kRecentLookups == 256, "RecentFor takes the top 8 bits of its mix");

// Key and list addresses are aligned and close together: a multiplicative
// mix spreads them over the whole cache, where xor-shifts of their low bits
// put a game's few hot names on a handful of entries that evict each other.
inline RecentLookup& RecentFor(const StringHash* hash, const char* key)
{
    const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull)
                       ^ (uint64_t(reinterpret_cast<uintptr_t>(hash)) * 0xC2B2AE3D27D4EB4Full);
    return tRecent[h >> 56];
}

} // anonymous namespace

StringHash::~StringHash()
{
    // A list made later at this address must not find this one's answers
    // (lists live on the main thread, whose cache this is).
    for (RecentLookup& recent : tRecent)
    {
        if (recent.hash == this)
        {
            recent.hash = nullptr;
        }
    }
    if (fCopies)
    {
        for (uint32_t i = 0; i < fKeyCount; ++i)
        {
            free(fCopies[i]);
        }
        free(fCopies);
    }
    free(fTable);
}

void StringHash::Build(uint32_t seedIndexHint, uint32_t windowHint,
                       const char* sourceFile, int sourceLine)
{
    if (!fKeys)
    {
        fKeyCount = 0;
    }
    if (0 == fKeyCount)
    {
        Report("WARNING", sourceFile, sourceLine, "no keys; every lookup fails");
        return;
    }
    if (fSeedIndex >= kSeedCount)
    {
        Report("WARNING", sourceFile, sourceLine, "seed index hint out of range; using 0");
        fSeedIndex = 0;
        seedIndexHint = 0;
    }

    fCopies = static_cast<char**>(calloc(fKeyCount, sizeof(char*)));
    uint32_t longest = 0;
    for (uint32_t i = 0; i < fKeyCount; ++i)
    {
        const char* key = fKeys[i] ? fKeys[i] : "";
        size_t len = strlen(key);
        if (len > 0 && ispunct(static_cast<unsigned char>(key[len - 1])))
        {
            --len;
        }
        char* copy = static_cast<char*>(malloc(len + 1));
        memcpy(copy, key, len);
        copy[len] = '\0';
        fCopies[i] = copy;
        if (len > 0)
        {
            MarkBytes(copy);
        }
        if (len > longest)
        {
            longest = uint32_t(len);
        }
    }

    // Mixing starts after the longest prefix two keys share, where the keys
    // of a family (anchorX, anchorY) first differ.
    bool duplicate = false;
    for (uint32_t i = 0; i < fKeyCount; ++i)
    {
        for (uint32_t j = i + 1; j < fKeyCount; ++j)
        {
            const char* x = fCopies[i];
            const char* y = fCopies[j];
            uint32_t n = 0;
            while (x[n] && x[n] == y[n])
            {
                ++n;
            }
            if (x[n] == y[n])
            {
                duplicate = true;
            }
            if (n > fSkip)
            {
                fSkip = n;
            }
        }
    }

    if (1 == fKeyCount)
    {
        fTable = static_cast<int16_t*>(malloc(sizeof(int16_t)));
        fTable[0] = 0;
        fTableSize = 1;
        fSeedIndex = 0;
        fWindow = 1;
        return;
    }
    if (duplicate)
    {
        Report("ERROR", sourceFile, sourceLine, "two keys are equal; every lookup fails");
        return;
    }
    if (fKeyCount > kMaxKeys)
    {
        Report("ERROR", sourceFile, sourceLine, "more than 247 keys; every lookup fails");
        return;
    }

    if (Search(seedIndexHint, fWindow, longest))
    {
        return;
    }
    // The hints only shorten the search; a list whose hints are stale must
    // still resolve its keys, so widen the search to every seed and window.
    Report("WARNING", sourceFile, sourceLine, "no layout at the given hints; searching all");
    if (!Search(0, 1, longest))
    {
        Report("ERROR", sourceFile, sourceLine, "no collision-free layout; every lookup fails");
    }
}

bool StringHash::Search(uint32_t seedIndexFrom, uint32_t windowFrom, uint32_t maxWindow)
{
    if (fKeyCount + 7 > kMaxTableSize)
    {
        return false;
    }
    for (uint32_t w = windowFrom; w <= maxWindow; ++w)
    {
        for (uint32_t n = fKeyCount - 4 + 11; ; n += 11)
        {
            for (uint32_t i = seedIndexFrom; i < kSeedCount; ++i)
            {
                if (TryLayout(i, w, n))
                {
                    MakeTable(i, w, n);
                    return true;
                }
            }
            if (n > 243)
            {
                break;
            }
        }
    }
    return false;
}

bool StringHash::TryLayout(uint32_t seedIndex, uint32_t window, uint32_t tableSize) const
{
    uint32_t used[(kMaxTableSize + 31) / 32] = {};
    for (uint32_t k = 0; k < fKeyCount; ++k)
    {
        // An empty key can never be looked up, so it needs no slot.
        if (!fCopies[k][0])
        {
            continue;
        }
        const uint32_t s = Slot(fCopies[k], seedIndex, fSkip, window, tableSize);
        const uint32_t bit = 1u << (s & 31);
        if (used[s >> 5] & bit)
        {
            return false;
        }
        used[s >> 5] |= bit;
    }
    return true;
}

void StringHash::MakeTable(uint32_t seedIndex, uint32_t window, uint32_t tableSize)
{
    fTable = static_cast<int16_t*>(malloc(tableSize * sizeof(int16_t)));
    for (uint32_t s = 0; s < tableSize; ++s)
    {
        fTable[s] = -1;
    }
    for (uint32_t k = 0; k < fKeyCount; ++k)
    {
        if (fCopies[k][0])
        {
            fTable[Slot(fCopies[k], seedIndex, fSkip, window, tableSize)] = int16_t(k);
        }
    }
    fTableSize = tableSize;
    fSeedIndex = seedIndex;
    fWindow = window;
}


void StringHash::MarkBytes(const char* key)
{
    const unsigned char first = static_cast<unsigned char>(key[0]);
    const unsigned char second = static_cast<unsigned char>(key[1]);
    fFirstBytes[first >> 6] |= uint64_t(1) << (first & 63);
    fSecondBytes[second >> 6] |= uint64_t(1) << (second & 63);
}

int StringHash::Find(const char* key) const
{
    if (!fTable)
    {
        return -1;
    }
    RecentLookup& recent = RecentFor(this, key);
    if (recent.hash == this && recent.key == key && 0 == strcmp(recent.text, key))
    {
        return recent.index;
    }
    int index = fTable[Slot(key, fSeedIndex, fSkip, fWindow, fTableSize)];
    if (index < 0 || 0 != strcmp(key, fCopies[index]))
    {
        index = -1;
    }
    const size_t length = strlen(key);
    if (length < sizeof recent.text)
    {
        recent.hash = this;
        recent.key = key;
        recent.index = index;
        memcpy(recent.text, key, length + 1);
    }
    return index;
}

} // namespace Kel
