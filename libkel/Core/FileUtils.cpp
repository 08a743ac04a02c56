/*
 * Gathers the engine's file system helpers over stdio and POSIX calls: thin pass-through wrappers,
 * existence and directory checks, memory mapping, whole-file copy and write, and recursive
 * directory creation, listing and deletion. The recursive helpers build on Kel_ListDirectory's
 * full paths and on each other, and Kel_FileHolder closes a stdio file when it leaves scope so
 * early returns need no cleanup.
 */
#include "Core/FileUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

Kel_FileHolder::~Kel_FileHolder()
{
    if (file)
    {
        fclose(file);
    }
}

// The pass-throughs keep the return conventions of the calls they wrap, except Kel_Unlink, which
// turns 0 into true.
FILE* Kel_FileOpen(const char* path, const char* mode) { return fopen(path, mode); }
int Kel_FileFlush(FILE* file) { return fflush(file); }
size_t Kel_FileRead(void* buffer, size_t size, size_t count, FILE* file) { return fread(buffer, size, count, file); }
int Kel_FileEof(FILE* file) { return feof(file); }
int Kel_FileClose(FILE* file) { return fclose(file); }
int Kel_FileError(FILE* file) { return ferror(file); }
int Kel_FileGetChar(FILE* file) { return getc(file); }
int Kel_FileUngetChar(int c, FILE* file) { return ungetc(c, file); }
void Kel_FileClearError(FILE* file) { clearerr(file); }
long Kel_FileTell(FILE* file) { return ftell(file); }
int Kel_FileSeek(FILE* file, long offset, int whence) { return fseek(file, offset, whence); }
void Kel_FileRewind(FILE* file) { rewind(file); }
int Kel_Open(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int Kel_Close(int descriptor) { return close(descriptor); }
int Kel_LStat(const char* path, struct stat* info) { return lstat(path, info); }
bool Kel_Unlink(const char* path) { return 0 == unlink(path); }
char* Kel_MakeTempDirectory(char* pathTemplate) { return mkdtemp(pathTemplate); }

bool Kel_FileExists(const char* path)
{
    struct stat info;
    return 0 == stat(path, &info);
}

bool Kel_FileExistsCopy(const char* path, char** copy)
{
    struct stat info;
    if (0 == stat(path, &info))
    {
        return true;
    }
    if (copy)
    {
        // The copy is made only when the path is missing; errno is put back so the caller still
        // sees stat's reason after strdup.
        int saved = errno;
        *copy = strdup(path);
        errno = saved;
    }
    return false;
}

bool Kel_IsDirectory(const char* path)
{
    // A directory that exists but cannot be opened, for lack of permission for example, also reads
    // as false.
    DIR* dir = opendir(path);
    if (!dir)
    {
        return false;
    }
    closedir(dir);
    return true;
}

void* Kel_MapFile(int descriptor, off_t offset, size_t length, bool writable)
{
    if (0 == length)
    {
        return nullptr;
    }
    int protection = PROT_READ | (writable ? PROT_WRITE : 0);
    // MAP_SHARED: with writable set, stores reach the file itself; MAP_FAILED is turned into null.
    void* address = mmap(nullptr, length, protection, MAP_SHARED, descriptor, offset);
    return MAP_FAILED == address ? nullptr : address;
}

void Kel_UnmapFile(void* address, size_t length)
{
    if (address)
    {
        munmap(address, length);
    }
}

int Kel_SyncFile(void* address, size_t length)
{
    // A null address syncs nothing and reports success.
    return address ? msync(address, length, MS_SYNC) : 0;
}

bool Kel_CopyFile(const char* source, const char* destination)
{
    Kel_FileHolder in;
    in.file = fopen(source, "rb");
    if (!in.file)
    {
        printf("Kel_CopyFile: failed to open '%s' for reading\n", source);
        return false;
    }
    Kel_FileHolder out;
    out.file = fopen(destination, "wb");
    if (!out.file)
    {
        printf("Kel_CopyFile: failed to open '%s' for writing\n", destination);
        return false;
    }

    // Straight descriptor I/O: the streams are never read or written through,
    // so their buffers stay empty and closing them flushes nothing.
    int from = fileno(in.file);
    int to = fileno(out.file);
    char buffer[1024];
    for (;;)
    {
        ssize_t count = read(from, buffer, sizeof(buffer));
        if (0 == count)
        {
            return true;
        }
        // A short write counts as failure; the destination keeps whatever was written, and both
        // holders close their files on each return.
        if (count < 0 || write(to, buffer, count) != count)
        {
            return false;
        }
    }
}

bool Kel_MakeDirectoryPath(const char* path)
{
    if (0 == mkdir(path, 0755))
    {
        return true;
    }
    if (EEXIST == errno)
    {
        // Something exists there; it only counts when it is a directory.
        struct stat info;
        if (0 == stat(path, &info) && S_ISDIR(info.st_mode))
        {
            return true;
        }
        errno = EEXIST;
        return false;
    }
    // Only a missing parent is repaired; other errors end the attempt with errno as mkdir set it.
    if (ENOENT != errno)
    {
        return false;
    }
    const char* slash = strrchr(path, '/');
    if (!slash)
    {
        return false;
    }
    // Example: for a/b/c with only a existing, this creates a/b, then the retry below creates
    // a/b/c.
    std::string parent(path, slash - path);
    if (!Kel_MakeDirectoryPath(parent.c_str()))
    {
        return false;
    }
    return 0 == mkdir(path, 0755);
}

std::vector<std::string> Kel_ListDirectory(const char* path)
{
    std::vector<std::string> result;
    DIR* dir = opendir(path);
    if (!dir)
    {
        return result;
    }
    while (struct dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (0 == strcmp(name, ".") || 0 == strcmp(name, ".."))
        {
            continue;
        }
        // Entries come back as path/name in readdir order; an unopenable directory gives an empty
        // list.
        result.push_back(std::string(path) + "/" + name);
    }
    closedir(dir);
    return result;
}

bool Kel_DeleteDirectory(const char* path)
{
    // A link given as the directory is removed itself: following it would
    // empty a tree that belongs to someone else.
    struct stat info;
    if (0 == lstat(path, &info) && S_ISLNK(info.st_mode))
    {
        return 0 == unlink(path);
    }

    for (const std::string& entry : Kel_ListDirectory(path))
    {
        // lstat, not opendir: a link to a directory must be unlinked, never
        // descended into.
        bool removed;
        if (0 == lstat(entry.c_str(), &info) && S_ISDIR(info.st_mode))
        {
            removed = Kel_DeleteDirectory(entry.c_str());
        }
        else
        {
            removed = 0 == unlink(entry.c_str());
        }
        if (!removed)
        {
            fprintf(stderr, "Kel_DeleteDirectory: failed for '%s'\n", entry.c_str());
            // After a failure the loop stops, so the rmdir below fails on the non-empty directory
            // and the whole call reports false.
            break;
        }
    }
    return 0 == rmdir(path);
}

size_t Kel_WriteFile(const char* path, const void* bytes, size_t length)
{
    FILE* file = fopen(path, "wb");
    if (!file)
    {
        return 0;
    }
    // A zero length writes nothing and still creates or empties the file, returning 0 just as an
    // open failure does.
    size_t written = length ? fwrite(bytes, 1, length, file) : 0;
    // fwrite only fills the stream's buffer; a failing close means the bytes
    // never reached the file.
    if (0 != fclose(file))
    {
        return 0;
    }
    // A short fwrite shows up as fewer bytes returned than length.
    return written;
}

const char* Kel_GetTempDirectory() { return "/tmp"; }

int Kel_InvalidDescriptor() { return -1; }
