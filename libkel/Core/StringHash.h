// Perfect hash over a fixed list of property names.
//
// Every Lua-visible engine type answers property reads and writes by the
// index of the key in its own constant list. The table is built once per
// list by searching hash parameters (seed, number of characters mixed, table
// size) until no two keys share a slot; each list's owner passes the seed
// index and window known to work, so the first attempts normally succeed.
// A lookup then costs one short hash, one slot read and one strcmp, and
// never allocates.
//
// A key written with a trailing punctuation character ("stageBounds#") is
// stored and looked up without it; the caller's list is kept as written.
#ifndef KEL_STRING_HASH_H
#define KEL_STRING_HASH_H

#include <cstdint>

struct Kel_Allocator;

namespace Kel
{

class StringHash
{
public:
    static constexpr uint32_t kSeedCount = 34;
    static constexpr uint32_t kMaxKeys = 247;
    static constexpr uint32_t kMaxTableSize = 254;

    // keys must outlive the hash. reservedCount is accepted for the callers
    // that pass a second count and is not used. sourceFile and sourceLine
    // name the owning list in diagnostics only.
    StringHash(Kel_Allocator* allocator, const char* const* keys, uint32_t keyCount,
               uint32_t reservedCount, uint32_t seedIndexHint, uint32_t windowHint,
               const char* sourceFile, int sourceLine);
    StringHash(Kel_Allocator* allocator, const char* const* keys, uint32_t keyCount,
               uint32_t seedIndexHint, uint32_t windowHint,
               const char* sourceFile, int sourceLine);
    ~StringHash();

    StringHash(const StringHash&) = delete;
    StringHash& operator=(const StringHash&) = delete;

    // The key's index in the list, or -1 (also for a null or empty key).
    // A text whose first two bytes no key has is turned away here, inline:
    // most lookups of a derived property table are such misses.
    int Lookup(const char* key) const
    {
        return (key && key[0] && CanHold(key)) ? Find(key) : -1;
    }

    uint32_t GetKeyCount() const { return fKeyCount; }
    const char* const* GetKeys() const { return fKeys; }    // as written
    const char* GetKey(uint32_t index) const { return fCopies[index]; } // without trailing punctuation
    Kel_Allocator* GetAllocator() const { return fAllocator; }

    // The parameters the build settled on; table size 0 when it failed.
    uint32_t GetSeedIndex() const { return fSeedIndex; }
    uint32_t GetWindow() const { return fWindow; }
    uint32_t GetSkip() const { return fSkip; }
    uint32_t GetTableSize() const { return fTableSize; }
    int GetSlot(uint32_t slot) const { return fTable[slot]; }

    static uint32_t GetSeed(uint32_t seedIndex);

    // The slot of text for the given parameters: the hash mixes window
    // characters starting after skip positions, wrapping to the start of
    // the text at its end, never mixing the terminator.
    static uint32_t Slot(const char* text, uint32_t seedIndex, uint32_t skip,
                         uint32_t window, uint32_t tableSize);

private:
    void Build(uint32_t seedIndexHint, uint32_t windowHint,
               const char* sourceFile, int sourceLine);
    bool Search(uint32_t seedIndexFrom, uint32_t windowFrom, uint32_t maxWindow);
    bool TryLayout(uint32_t seedIndex, uint32_t window, uint32_t tableSize) const;
    void MakeTable(uint32_t seedIndex, uint32_t window, uint32_t tableSize);

    // Lookup of a text that passed CanHold.
    int Find(const char* key) const;
    // Whether some key of the list starts with the byte, and has the byte
    // (0 for a one-byte key) second: a lookup of any other text fails
    // without consulting the cache or hashing.
    bool CanHold(const char* key) const
    {
        const unsigned char first = static_cast<unsigned char>(key[0]);
        const unsigned char second = static_cast<unsigned char>(key[1]);
        return 0 != (fFirstBytes[first >> 6] & (uint64_t(1) << (first & 63)))
            && 0 != (fSecondBytes[second >> 6] & (uint64_t(1) << (second & 63)));
    }
    void MarkBytes(const char* key);

    uint64_t fFirstBytes[4];
    uint64_t fSecondBytes[4];
    uint32_t fSeedIndex;
    uint32_t fWindow;
    uint32_t fSkip;
    uint32_t fKeyCount;
    const char* const* fKeys;
    char** fCopies;
    uint32_t fTableSize;
    int16_t* fTable;
    Kel_Allocator* fAllocator;
};

} // namespace Kel

#endif
