/*
 * Builds, updates, lists and extracts resource archives for the tool. ArchiveWrite measures every
 * file first, works out each data record's offset from the name lengths and sizes, then writes the
 * index and the data into a temporary file that is renamed over the target. ArchiveCreate updates
 * an existing archive by extracting it into a temporary directory, copying the new files over it
 * and rewriting from the sorted directory listing. Listing and extraction both go through
 * MappedArchive, which maps the file and lets Archive check it, and both report each resource
 * whose data record does not resolve.
 */
#include "Runtime/ArchiveTool.h"

#include "Runtime/Archive.h"
#include "Core/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kel
{

namespace
{

// Rounds up to a multiple of 4, as every record body is padded: 10 gives 12, 12 stays 12, 0 stays
// 0. Sizes here stay below 2^31, so the addition cannot wrap.
uint32_t Padded(uint32_t size) { return (size + 3) & ~3u; }

// A path ending in '/' gives "", which both writers refuse.
const char* BareName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Writes the least significant byte first, so the archive is little-endian on any host: kMagic
// goes out as 76 6C 7A 01.
bool PutWord(FILE* out, uint32_t word)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24) };
    return 4 == fwrite(bytes, 1, 4, out);
}

// count must be at most 4; the callers pass 1 to 4 for name padding and 0 to 3 for data padding.
bool PutZeros(FILE* out, size_t count)
{
    static const unsigned char zeros[4] = { 0, 0, 0, 0 };
    return count == fwrite(zeros, 1, count, out);
}

// Appends the file's bytes, which must be exactly expected bytes long: a file
// that changed since it was measured would break every offset after it.
bool PutFileBytes(FILE* out, const char* path, uint32_t expected)
{
    Kel_FileHolder in;
    in.file = fopen(path, "rb");
    if (!in.file)
    {
        fprintf(stderr, "zlv: cannot serialize file '%s' (%s)\n", path, strerror(errno));
        return false;
    }
    // total is counted before the write, so a file that grew is caught at the first block past
    // expected, and those extra bytes are never written.
    uint64_t total = 0;
    char buffer[16384];
    for (;;)
    {
        size_t count = fread(buffer, 1, sizeof(buffer), in.file);
        // Zero means end of file or a read error; ferror below tells the two apart.
        if (0 == count)
        {
            break;
        }
        total += count;
        if (total > expected)
        {
            break;
        }
        if (count != fwrite(buffer, 1, count, out))
        {
            return false;
        }
    }
    if (ferror(in.file))
    {
        fprintf(stderr, "zlv: cannot serialize file '%s' (%s)\n", path, strerror(errno));
        return false;
    }
    // A file that shrank ends short here; one that grew broke out of the loop with total past
    // expected.
    if (total != expected)
    {
        fprintf(stderr, "zlv: file '%s' changed size while it was being archived\n", path);
        return false;
    }
    return true;
}

// One file to store: size is as stat measured it, and offset is its data record's place in the
// archive, filled in once the whole index length is known.
struct Source
{
    const char* path;
    const char* name;
    uint32_t size;
    uint32_t offset;
};

// Maps the archive for the tools. The reader is given the bytes, not the
// path, so its own refusal goes to the tool's messages instead of the log.
class MappedArchive
{
public:
    explicit MappedArchive(const char* path)
    {
        int fd = Kel_Open(path, O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0)
        {
            fprintf(stderr, "zlv: cannot open archive '%s'\n", path);
            return;
        }
        struct stat info;
        if (0 != fstat(fd, &info))
        {
            fprintf(stderr, "zlv: cannot stat archive '%s'\n", path);
            Kel_Close(fd);
            return;
        }
        fLength = size_t(info.st_size);
        // An unmappable file leaves fMapping null, and length 0 is then passed, so Archive reports
        // it like an empty file, as not an archive.
        fMapping = Kel_MapFile(fd, 0, fLength, false);
        Kel_Close(fd);
        fArchive.reset(new Archive(nullptr, fMapping, fMapping ? fLength : 0));
        switch (fArchive->GetStatus())
        {
        case Archive::kOk:
            return;
        case Archive::kNotArchive:
            fprintf(stderr, "zlv: file '%s' is not a zlv archive\n", path);
            break;
        default:
            fprintf(stderr, "zlv: archive '%s' is corrupted: %s\n", path, fArchive->GetError().c_str());
            break;
        }
        // Any status but kOk drops the reader, so Get returns null and callers treat the archive
        // as unreadable.
        fArchive.reset();
    }

    ~MappedArchive()
    {
        // The reader points into the mapping, so it must go before the mapping is unmapped.
        fArchive.reset();
        Kel_UnmapFile(fMapping, fLength);
    }

    // Null when the archive could not be read.
    const Archive* Get() const { return fArchive.get(); }

private:
    void* fMapping = nullptr;
    size_t fLength = 0;
    std::unique_ptr<Archive> fArchive;
};

bool IsSafeName(const char* name)
{
    // "../x" is refused for its '/', as is any name that could leave the destination directory.
    return 0 != *name && 0 != strcmp(name, ".") && 0 != strcmp(name, "..") && !strchr(name, '/');
}

bool ExtractOne(const std::string& path, const unsigned char* data, uint32_t size)
{
    // O_NOFOLLOW: a link planted in the destination must not redirect the
    // write elsewhere. A new file gets 0666 less the user's umask, as any
    // file the user makes.
    int fd = Kel_Open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        fprintf(stderr, "zlv: cannot open '%s' for writing\n", path.c_str());
        return false;
    }
    bool ok = true;
    // The file gets its exact length before mapping, because a shared mapping cannot write past
    // the end of the file; a zero size needs no mapping at all.
    if (0 != ftruncate(fd, off_t(size)))
    {
        fprintf(stderr, "zlv: cannot open '%s' for writing\n", path.c_str());
        ok = false;
    }
    else if (size > 0)
    {
        void* target = Kel_MapFile(fd, 0, size, true);
        if (!target)
        {
            fprintf(stderr, "zlv: cannot map '%s' for writing\n", path.c_str());
            ok = false;
        }
        else
        {
            memcpy(target, data, size);
            Kel_UnmapFile(target, size);
        }
    }
    // The descriptor is closed even after a failure, and a failed close also counts as a failure.
    ok = 0 == Kel_Close(fd) && ok;
    if (!ok)
    {
        // A file of the right size but the wrong bytes would pass for whole.
        Kel_Unlink(path.c_str());
    }
    return ok;
}

} // namespace

// Paths with the same bare name become duplicate entries, of which the reader uses the first.
bool ArchiveWrite(const char* archivePath, int count, const char* const* paths)
{
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < count; ++i)
    {
        entries.push_back(ArchiveEntry { paths[i], BareName(paths[i]) });
    }
    return ArchiveWrite(archivePath, count, entries.data());
}

bool ArchiveWrite(const char* archivePath, int count, const ArchiveEntry* entries)
{
    std::vector<Source> sources;
    // The index length counts the count word and every entry. An entry is three words plus the
    // name with its NUL padded to 4, that is (n & ~3) + 4, so 16 + (n & ~3) in all: "main.lu" (n =
    // 7) takes 24 bytes, and a one-entry index is 28.
    uint64_t indexLength = 4;
    for (int i = 0; i < count; ++i)
    {
        const char* path = entries[i].path;
        const char* name = entries[i].name;
        struct stat info;
        if (0 != stat(path, &info))
        {
            fprintf(stderr, "zlv: cannot stat file '%s'\n", path);
            return false;
        }
        // An empty name is reported with the regular-file message too.
        if (!S_ISREG(info.st_mode) || 0 == *name)
        {
            fprintf(stderr, "zlv: '%s' is not a regular file\n", path);
            return false;
        }
        // Sizes below 2^31 keep both size and Padded(size) within 32 bits.
        if (info.st_size >= 0x80000000LL)
        {
            fprintf(stderr, "zlv: file '%s' is too large for an archive\n", path);
            return false;
        }
        sources.push_back(Source { path, name, uint32_t(info.st_size), 0 });
        indexLength += (strlen(name) & ~size_t(3)) + 16;
    }

    // Offsets must stay below 2^31, the limit every reader checks.
    uint64_t offset = 4 + 8 + indexLength;
    // The first data record follows the magic (4), the index tag and length (8) and the index
    // body: with the 28-byte index above it starts at 40. Each record then takes three words plus
    // its padded bytes, so a 10-byte file moves the next offset from 40 to 64.
    for (Source& s : sources)
    {
        // Stops at the first offset past the limit; the check below then refuses the whole
        // archive, so offsets left at 0 are never written.
        if (offset >= 0x80000000u)
        {
            break;
        }
        s.offset = uint32_t(offset);
        offset += 12 + uint64_t(Padded(s.size));
    }
    if (offset >= 0x80000000u)
    {
        fprintf(stderr, "zlv: archive '%s' would be larger than 2 GiB\n", archivePath);
        return false;
    }

    // Written beside the archive and renamed over it at the end: an existing
    // archive survives any failure, and no reader ever sees half a file.
    std::string temp = std::string(archivePath) + ".XXXXXX";
    // mkostemp fills in the XXXXXX in place, so temp holds the real name used by rename and
    // unlink.
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out)
    {
        fprintf(stderr, "zlv: cannot open archive '%s' for writing\n", archivePath);
        if (fd >= 0)
        {
            Kel_Close(fd);
            Kel_Unlink(temp.c_str());
        }
        return false;
    }
    // mkostemp creates the file readable by its owner only; this gives the archive the usual 0644.
    fchmod(fd, 0644);

    // Each && stops at the first failed write and each loop tests ok, so nothing more is written
    // after a failure.
    bool ok = PutWord(out, Archive::kMagic)
        && PutWord(out, Archive::kIndexTag)
        && PutWord(out, uint32_t(indexLength))
        && PutWord(out, uint32_t(sources.size()));
    for (size_t i = 0; ok && i < sources.size(); ++i)
    {
        const Source& s = sources[i];
        size_t n = strlen(s.name);
        // For n = 7 one zero follows the name, making 8 bytes; for n = 8 four zeros follow, the
        // NUL and three of padding.
        ok = PutWord(out, Archive::kEntryKind)
            && PutWord(out, s.offset)
            && PutWord(out, uint32_t(n))
            && n == fwrite(s.name, 1, n, out)
            && PutZeros(out, ((n & ~size_t(3)) + 4) - n);
    }
    for (size_t i = 0; ok && i < sources.size(); ++i)
    {
        const Source& s = sources[i];
        // The length field covers the size word and the padded bytes: 16 for a 10-byte file.
        ok = PutWord(out, Archive::kDataTag)
            && PutWord(out, Padded(s.size) + 4)
            && PutWord(out, s.size)
            && PutFileBytes(out, s.path, s.size)
            && PutZeros(out, Padded(s.size) - s.size);
    }
    ok = ok && PutWord(out, Archive::kEndTag) && PutWord(out, 0);
    // fflush and fclose run whatever ok is, so the stream is always closed; fsync runs only when
    // everything was written, so the data is on disk before the rename makes it visible.
    ok = 0 == fflush(out) && ok;
    ok = ok && 0 == fsync(fd);
    ok = 0 == fclose(out) && ok;
    if (ok && 0 != rename(temp.c_str(), archivePath))
    {
        ok = false;
    }
    if (!ok)
    {
        fprintf(stderr, "zlv: archive '%s' was not written\n", archivePath);
        Kel_Unlink(temp.c_str());
    }
    return ok;
}

bool ArchiveCreate(const char* archivePath, int count, const char* const* paths)
{
    // A new archive holds exactly the given files in the given order; only an update goes through
    // the temporary directory and comes out sorted.
    if (!Kel_FileExists(archivePath))
    {
        return ArchiveWrite(archivePath, count, paths);
    }

    char temp[] = "/tmp/zlv.XXXXXX";
    if (!Kel_MakeTempDirectory(temp))
    {
        fprintf(stderr, "zlv: cannot make a temporary directory (%s)\n", strerror(errno));
        return false;
    }
    // An archive that cannot be read whole is left alone rather than replaced
    // by one that lacks its resources (or that overwrites a file that never
    // was an archive).
    int failures = 0;
    // An unreadable archive counts as a failure, so a file that is not an archive is not replaced.
    // A name repeated in the old archive is extracted once, so only its first resource survives
    // the update.
    ArchiveExtract(temp, archivePath, &failures);
    bool ok = 0 == failures;
    if (!ok)
    {
        fprintf(stderr, "zlv: cannot update archive '%s'\n", archivePath);
    }
    for (int i = 0; ok && i < count; ++i)
    {
        // Copying over an extracted file of the same bare name is what replaces that resource.
        std::string target = std::string(temp) + "/" + BareName(paths[i]);
        if (0 == *BareName(paths[i]) || !Kel_CopyFile(paths[i], target.c_str()))
        {
            fprintf(stderr, "zlv: cannot open '%s' for reading\n", paths[i]);
            ok = false;
        }
    }
    if (ok)
    {
        // Sorted, so the same contents always give the same archive.
        std::vector<std::string> files = Kel_ListDirectory(temp);
        std::sort(files.begin(), files.end());
        std::vector<const char*> list;
        for (const std::string& f : files)
        {
            list.push_back(f.c_str());
        }
        ok = ArchiveWrite(archivePath, int(list.size()), list.data());
    }
    // The temporary directory is removed on every path once it has been made.
    Kel_DeleteDirectory(temp);
    return ok;
}

int ArchiveExtract(const char* destination, const char* archivePath, int* failures)
{
    int written = 0;
    int problems = 0;
    MappedArchive mapped(archivePath);
    const Archive* archive = mapped.Get();
    if (!archive)
    {
        // MappedArchive has already printed why the archive cannot be read.
        problems = 1;
    }
    std::set<std::string> seen;
    for (int i = 0; archive && i < archive->GetCount(); ++i)
    {
        const char* name = archive->GetName(i);
        const unsigned char* data = nullptr;
        uint32_t size = 0;
        // The data record is checked first, so a damaged resource is reported even when its name
        // would also be refused.
        if (!archive->GetResource(i, &data, &size))
        {
            fprintf(stderr, "zlv: archive '%s' is corrupted: resource '%s' has no valid data record\n", archivePath, name);
            ++problems;
        }
        else if (!IsSafeName(name))
        {
            fprintf(stderr, "zlv: refusing resource name '%s': it is not a plain file name\n", name);
            ++problems;
        }
        else if (!seen.insert(name).second)
        {
            // A repeated name is not counted as a problem, since the copy kept is the one the
            // engine loads.
            fprintf(stderr, "zlv: skipping a second resource named '%s'\n", name);
        }
        else if (ExtractOne(std::string(destination) + "/" + name, data, size))
        {
            ++written;
        }
        else
        {
            ++problems;
        }
    }
    if (failures)
    {
        *failures = problems;
    }
    return written;
}

bool ArchiveList(const char* archivePath, FILE* out)
{
    MappedArchive mapped(archivePath);
    const Archive* archive = mapped.Get();
    if (!archive)
    {
        return false;
    }
    bool ok = true;
    for (int i = 0; i < archive->GetCount(); ++i)
    {
        const unsigned char* data = nullptr;
        uint32_t size = 0;
        if (archive->GetResource(i, &data, &size))
        {
            // The size is right-aligned in seven characters, then the name.
            fprintf(out, "%7d %s\n", int(size), archive->GetName(i));
        }
        else
        {
            fprintf(stderr, "zlv: archive '%s' is corrupted: resource '%s' has no valid data record\n",
                archivePath, archive->GetName(i));
            // Listing goes on past a damaged resource, so every damaged one is reported.
            ok = false;
        }
    }
    return ok;
}

} // namespace Kel
