/*
 * Checks and serves a resource archive held in a read-only mapping, either of a file it maps
 * itself or of bytes the caller keeps alive. ReadIndex checks the header and builds an Entry array
 * whose names point into the mapping. Lookups resolve each entry to a tagged data record that is
 * checked against the end of the mapping. Lua reaches the records through LoadResource, DoResource
 * and a package loader, whose closure holds a shared cell that the destructor clears.
 */
#include "Runtime/Archive.h"

#include "Core/Log.h"

#include "Core/FileUtils.h"
#include "Runtime/LuaContext.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel
{

namespace
{

const char kLoaderCellMetatable[] = "Kel.ArchiveLoaderCell";

// The file may sit at any alignment and the words are little-endian whatever
// the machine, so words are assembled byte by byte.
uint32_t ReadWord(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

void LogError(const char* path, const std::string& why)
{
    Kel_Log("ERROR: resource archive '%s' refused: %s\n", path, why.c_str());
}

} // namespace

Archive::Archive(Kel_Allocator* allocator, const char* path)
:   fAllocator(allocator),
    fEntries(nullptr),
    fCount(0),
    fMapping(nullptr),
    fMappingLength(0),
    fOwnsMapping(true),
    fStatus(kOk),
    fSelf(std::make_shared<Archive*>(this))
{
    int fd = Kel_Open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
    {
        Refuse(kCannotOpen, strerror(errno));
        return;
    }
    struct stat info;
    if (0 != fstat(fd, &info))
    {
        Refuse(kCannotStat, strerror(errno));
        Kel_Close(fd);
        return;
    }
    fMappingLength = size_t(info.st_size);
    fMapping = static_cast<const unsigned char*>(Kel_MapFile(fd, 0, fMappingLength, false));
    Kel_Close(fd);
    // A failed mapping leaves a null base, which ReadIndex turns into kNotArchive.
    if (!fMapping)
    {
        fMappingLength = 0;
    }
    ReadIndex();
    // Logged only when a mapping exists; open, stat and mapping failures leave a status and fError
    // but write no log line.
    if (fMapping && kOk != fStatus)
    {
        LogError(path, fError);
    }
}

// The caller's bytes are neither copied nor freed, and entry names point into them, so they must
// outlive the archive. A null pointer or a zero length gives no mapping.
Archive::Archive(Kel_Allocator* allocator, const void* bytes, size_t length)
:   fAllocator(allocator),
    fEntries(nullptr),
    fCount(0),
    fMapping(length ? static_cast<const unsigned char*>(bytes) : nullptr),
    fMappingLength(bytes ? length : 0),
    fOwnsMapping(false),
    fStatus(kOk),
    fSelf(std::make_shared<Archive*>(this))
{
    if (!bytes)
    {
        fMapping = nullptr;
    }
    ReadIndex();
}

// Clears the shared cell first, so loader closures still held by Lua find null rather than this
// archive.
Archive::~Archive()
{
    *fSelf = nullptr;
    if (fOwnsMapping)
    {
        Kel_UnmapFile(const_cast<unsigned char*>(fMapping), fMappingLength);
    }
    free(fEntries);
}

bool Archive::Refuse(Status status, const std::string& why)
{
    fStatus = status;
    fError = why;
    // Drops any partial entries, so a refused archive has no entries and every lookup fails.
    free(fEntries);
    fEntries = nullptr;
    fCount = 0;
    return false;
}

void Archive::ReadIndex()
{
    const unsigned char* base = fMapping;
    const uint64_t length = fMappingLength;
    if (!base)
    {
        Refuse(kNotArchive, "the file is empty or cannot be mapped");
        return;
    }
    if (length < 4 || kMagic != ReadWord(base))
    {
        Refuse(kNotArchive, "not a zlv archive");
        return;
    }
    // Header layout: a magic word at 0, the index tag at 4 and the entry count at 12, with entries
    // starting at 16.
    if (length < 12)
    {
        Refuse(kCorrupted, "the file ends before its index record");
        return;
    }
    if (kIndexTag != ReadWord(base + 4))
    {
        Refuse(kNoIndex, "the first record is not the index");
        return;
    }
    if (length < 16)
    {
        Refuse(kCorrupted, "the index record is truncated");
        return;
    }

    // Every entry takes at least 16 bytes, which bounds the count before
    // anything is allocated for it.
    const uint32_t count = ReadWord(base + 12);
    // For example, a 48-byte file allows at most (48 - 16) / 16 = 2 entries.
    if (count > (length - 16) / 16 || count > uint32_t(INT_MAX))
    {
        Refuse(kCorrupted, Format("the index claims %u entries, more than the file can hold", count));
        return;
    }
    if (count > 0)
    {
        fEntries = static_cast<Entry*>(malloc(count * sizeof(Entry)));
        if (!fEntries)
        {
            Refuse(kCorrupted, Format("no memory for %u index entries", count));
            return;
        }
    }

    uint64_t position = 16;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (position + 12 > length)
        {
            Refuse(kCorrupted, Format("index entry %u runs past the end of the file", i));
            return;
        }
        const unsigned char* p = base + position;
        const uint32_t nameLength = ReadWord(p + 8);
        // Each name is padded with at least one NUL up to a multiple of 4: a 5-byte name takes 8
        // bytes and an 8-byte name takes 12.
        const uint64_t nameArea = (uint64_t(nameLength) & ~uint64_t(3)) + 4;
        if (position + 12 + nameArea > length)
        {
            Refuse(kCorrupted, Format("the name of index entry %u runs past the end of the file", i));
            return;
        }
        const char* name = reinterpret_cast<const char*>(p + 12);
        // The byte at nameLength must be NUL and no earlier byte may be, so a later strcmp sees
        // exactly nameLength characters.
        if (0 != name[nameLength] || memchr(name, 0, nameLength))
        {
            Refuse(kCorrupted, Format("the name of index entry %u is not %u bytes followed by a NUL", i, nameLength));
            return;
        }
        // The name pointer is kept, not copied, so entries are valid only while the mapping is.
        fEntries[i] = Entry { ReadWord(p), ReadWord(p + 4), name };
        position += 12 + nameArea;
    }
    fCount = int(count);
}

bool Archive::ResolveEntry(const Entry& entry, const unsigned char** data, uint32_t* size) const
{
    // Offsets of 2^31 and more are never written.
    const uint64_t offset = entry.offset;
    // A data record holds a tag word, a word at 4, a size word at 8 and the payload from 12. An
    // offset of 100 with size 50 needs a mapping of at least 162 bytes. The cap below 2^31 keeps
    // offset + 12 + size from overflowing 64 bits.
    if (offset >= 0x80000000u || offset + 12 > fMappingLength)
    {
        return false;
    }
    const unsigned char* record = fMapping + offset;
    if (kDataTag != ReadWord(record))
    {
        return false;
    }
    const uint32_t bytes = ReadWord(record + 8);
    if (offset + 12 + bytes > fMappingLength)
    {
        return false;
    }
    *data = record + 12;
    *size = bytes;
    return true;
}

bool Archive::GetResource(int i, const unsigned char** data, uint32_t* size) const
{
    return i >= 0 && i < fCount && ResolveEntry(fEntries[i], data, size);
}

bool Archive::FindResource(const char* name, const unsigned char** data, uint32_t* size, bool* corrupted) const
{
    bool damaged = false;
    bool found = false;
    // The search stops at the first entry that resolves. If an earlier entry with the same name
    // fails, a later duplicate is still tried, and corrupted stays true even if that later one
    // resolves.
    for (int i = 0; name && i < fCount && !found; ++i)
    {
        if (0 == strcmp(fEntries[i].name, name))
        {
            found = ResolveEntry(fEntries[i], data, size);
            damaged = damaged || !found;
        }
    }
    if (corrupted)
    {
        *corrupted = damaged;
    }
    return found;
}

int Archive::LoadResource(lua_State* L, const char* name)
{
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    bool corrupted = false;
    if (FindResource(name, &data, &size, &corrupted))
    {
        // "@" makes Lua report positions as "name:line:" rather than
        // [string "name"]:line:.
        lua_pushfstring(L, "@%s", name);
        int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, lua_tostring(L, -1));
        // Drops the chunk name, leaving exactly one value: the chunk, or the load error message.
        lua_remove(L, -2);
        return status;
    }
    // A failed lookup also pushes one message, whose wording tells damage from absence;
    // LUA_ERRFILE is returned in both cases.
    if (corrupted || kNoIndex == fStatus || kCorrupted == fStatus)
    {
        lua_pushfstring(L, "archive is corrupted. could not resolve resource (%s)", name);
    }
    else
    {
        lua_pushfstring(L, "resource (%s) does not exist in archive", name);
    }
    return LUA_ERRFILE;
}

int Archive::DoResource(lua_State* L, const char* name, int nargs)
{
    int status = LoadResource(L, name);
    if (0 != status)
    {
        return status;
    }
    // Moves the chunk below the nargs arguments already pushed, so a, b becomes chunk, a, b. When
    // loading fails, the arguments stay under the message.
    lua_insert(L, -(nargs + 1));
    return CallChunk(L, nargs, 0);
}

// The protected call with the engine's error handler: a runtime error in a
// chunk of the archive is reported (log, unhandledError, alert) like any
// other; the error value stays on the stack for the caller.
int Archive::CallChunk(lua_State* L, int nargs, int nresults)
{
    return LuaContext::DoCall(L, nargs, nresults);
}

int Archive::CollectLoaderCell(lua_State* L)
{
    typedef std::shared_ptr<Archive*> Cell;
    // Lua frees userdata memory without running C++ destructors, so __gc releases the cell's
    // reference here.
    static_cast<Cell*>(lua_touserdata(L, 1))->~Cell();
    return 0;
}

int Archive::PackageLoader(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    auto* cell = static_cast<std::shared_ptr<Archive*>*>(lua_touserdata(L, lua_upvalueindex(1)));
    Archive* archive = cell ? **cell : nullptr;
    // require "foo" looks up the resource "foo.lu"; dots in the module name are kept as they are.
    const char* name = lua_pushfstring(L, "%s.lu", module);
    if (!archive)
    {
        lua_pushfstring(L, "resource (%s) does not exist in archive", name);
        return 1;
    }
    // Returns the top value, which is either the chunk or a message string.
    archive->LoadResource(L, name);
    return 1;
}

void Archive::PushPackageLoader(lua_State* L)
{
    typedef std::shared_ptr<Archive*> Cell;
    // The userdata holds its own copy of the shared cell, so the cell lives as long as the closure
    // does.
    new (lua_newuserdata(L, sizeof(Cell))) Cell(fSelf);
    // The metatable is created once per Lua state; later loaders take it from the registry.
    if (luaL_newmetatable(L, kLoaderCellMetatable))
    {
        lua_pushcfunction(L, &CollectLoaderCell);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &PackageLoader, 1);
}

bool Archive::InstallPackageLoader(lua_State* L)
{
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "loaders");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 2);
        return false;
    }
    // As table.insert(package.loaders, 1, loader).
    for (int i = int(lua_objlen(L, -1)); i >= 1; --i)
    {
        // Copied from the top down, so no entry is overwritten before it has moved up one slot.
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    PushPackageLoader(L);
    lua_rawseti(L, -2, 1);
    // Pops loaders and package, leaving the stack as it was; the early false returns also restore
    // it.
    lua_pop(L, 2);
    return true;
}

} // namespace Kel
