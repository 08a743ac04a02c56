// The engine's file layer: thin wrappers over the POSIX and C file calls, and
// the few operations that combine several of them (copying, recursive
// directory creation and deletion, listings, whole-buffer writes). Failures
// are reported through results only, with errno left as the failing call set
// it; Kel_CopyFile and Kel_DeleteDirectory also print what went wrong.
#ifndef KEL_FILE_UTILS_H
#define KEL_FILE_UTILS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// Owns a C stream: closes it on destruction when one is held.
struct Kel_FileHolder
{
    FILE* file = nullptr;

    Kel_FileHolder() = default;
    ~Kel_FileHolder();
    Kel_FileHolder(const Kel_FileHolder&) = delete;
    Kel_FileHolder& operator=(const Kel_FileHolder&) = delete;
};

FILE* Kel_FileOpen(const char* path, const char* mode);
int Kel_FileFlush(FILE* file);
size_t Kel_FileRead(void* buffer, size_t size, size_t count, FILE* file);
int Kel_FileEof(FILE* file);
int Kel_FileClose(FILE* file);
int Kel_FileError(FILE* file);
int Kel_FileGetChar(FILE* file);
int Kel_FileUngetChar(int c, FILE* file);
void Kel_FileClearError(FILE* file);
long Kel_FileTell(FILE* file);
int Kel_FileSeek(FILE* file, long offset, int whence);
void Kel_FileRewind(FILE* file);
int Kel_Open(const char* path, int flags, mode_t mode);
int Kel_Close(int descriptor);
int Kel_LStat(const char* path, struct stat* info);
bool Kel_Unlink(const char* path);
// mkdtemp: the template's trailing XXXXXX are rewritten in place.
char* Kel_MakeTempDirectory(char* pathTemplate);

bool Kel_FileExists(const char* path);
// When the path does not exist and copy is given, *copy receives a strdup of
// the path (the caller frees it); otherwise *copy is left untouched.
bool Kel_FileExistsCopy(const char* path, char** copy);
bool Kel_IsDirectory(const char* path);

// A shared mapping of length bytes from offset; null for length 0 or failure.
void* Kel_MapFile(int descriptor, off_t offset, size_t length, bool writable);
void Kel_UnmapFile(void* address, size_t length);
int Kel_SyncFile(void* address, size_t length);

bool Kel_CopyFile(const char* source, const char* destination);
// True when the directory exists at the end, parents created as needed.
bool Kel_MakeDirectoryPath(const char* path);
// Full paths (path + "/" + name) of every entry but "." and "..", in the
// order the directory returns them; empty when it cannot be opened.
std::vector<std::string> Kel_ListDirectory(const char* path);
// Removes the directory and everything under it. Symbolic links are removed
// themselves and never followed, so nothing outside the tree is touched.
bool Kel_DeleteDirectory(const char* path);
// Writes the bytes to path ("wb"); the number of bytes written, 0 when the
// file could not be opened.
size_t Kel_WriteFile(const char* path, const void* bytes, size_t length);

const char* Kel_GetTempDirectory();
int Kel_InvalidDescriptor();

#endif
