// The resource archive: one file holding the game's compiled chunks and
// other resources, mapped read-only for the archive's lifetime. Names and
// chunk bytes are read in place from the mapping; nothing is copied.
//
// File layout (every integer an unsigned 32-bit little-endian word):
//   magic 'v' 'l' 'z' 0x01
//   index record: tag 1, length, count, then count entries of
//     {kind 1, offset of the data record, name length n,
//      the name, a NUL and zero bytes up to a multiple of 4}
//   one data record per entry: tag 2, length, size s,
//     the s bytes and zero bytes up to a multiple of 4
//   end record: tag 0xFFFFFFFF, length 0
//
// The whole index is checked when the archive opens, and every data record
// when it is resolved, so a truncated or damaged file is refused rather than
// read past the end of its mapping.
#ifndef KEL_ARCHIVE_H
#define KEL_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct Kel_Allocator;
struct lua_State;

namespace Kel
{

class Archive
{
public:
    enum Status
    {
        kOk,
        kCannotOpen,  // open() failed
        kCannotStat,  // fstat() failed
        kNotArchive,  // empty, unmappable, or without the magic
        kNoIndex,     // the first record is not the index
        kCorrupted,   // the index does not fit the file
    };

    static const uint32_t kMagic = 0x017A6C76;
    static const uint32_t kIndexTag = 1;
    static const uint32_t kDataTag = 2;
    static const uint32_t kEndTag = 0xFFFFFFFF;
    static const uint32_t kEntryKind = 1;

    // Maps the file at path. An archive that cannot be read has no entries;
    // one whose index is damaged is also reported as an engine error.
    Archive(Kel_Allocator* allocator, const char* path);
    // Reads an archive already in memory; the bytes must outlive the archive.
    Archive(Kel_Allocator* allocator, const void* bytes, size_t length);
    ~Archive();

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Loads the named resource as a Lua chunk (its errors name the resource
    // and line). On failure pushes an error message and returns a non-zero
    // Lua status: 6 when the archive has no such resource or is damaged.
    int LoadResource(lua_State* L, const char* name);
    // LoadResource, then runs the chunk with the nargs values below it as
    // arguments and no results. On a load failure the message stays on the
    // stack unreported.
    int DoResource(lua_State* L, const char* name, int nargs);

    // Pushes the package loader that finds module NAME as the resource
    // NAME.lu (dots kept as they are). The loader outlives the archive
    // safely: once the archive is gone it finds nothing.
    void PushPackageLoader(lua_State* L);
    // Puts the package loader first in package.loaders; false when the
    // package library is not open.
    bool InstallPackageLoader(lua_State* L);

    // The first entry with that exact name whose data record is sound.
    // corrupted (optional) tells whether an entry of that name was found
    // whose data record is damaged.
    bool FindResource(const char* name, const unsigned char** data, uint32_t* size, bool* corrupted = nullptr) const;
    // The data of entry i, false when its record is damaged.
    bool GetResource(int i, const unsigned char** data, uint32_t* size) const;

    Kel_Allocator* GetAllocator() const { return fAllocator; }
    int GetCount() const { return fCount; }
    const char* GetName(int i) const { return fEntries[i].name; }
    bool IsMapped() const { return nullptr != fMapping; }
    Status GetStatus() const { return fStatus; }
    // Why the archive was refused; empty when it opened.
    const std::string& GetError() const { return fError; }

private:
    struct Entry
    {
        uint32_t kind;
        uint32_t offset;
        const char* name;
    };

    void ReadIndex();
    bool Refuse(Status status, const std::string& why);
    bool ResolveEntry(const Entry& entry, const unsigned char** data, uint32_t* size) const;
    static int CallChunk(lua_State* L, int nargs, int nresults);
    static int PackageLoader(lua_State* L);
    static int CollectLoaderCell(lua_State* L);

private:
    Kel_Allocator* fAllocator;
    Entry* fEntries;
    int fCount;
    const unsigned char* fMapping;
    size_t fMappingLength;
    bool fOwnsMapping;
    Status fStatus;
    std::string fError;
    // Shared with every package loader made by this archive; cleared by the
    // destructor so a loader left in a Lua state never reaches a dead archive.
    std::shared_ptr<Archive*> fSelf;
};

} // namespace Kel

#endif
