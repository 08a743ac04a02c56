// Writing, updating, listing and extracting resource archives (the layout is
// described in Archive.h). Used by the zolvin-archive tool, never by a running
// game. Every problem is printed on standard error with the prefix "zlv: ".
#ifndef KEL_ARCHIVE_TOOL_H
#define KEL_ARCHIVE_TOOL_H

#include <cstdio>

namespace Kel
{

// Stores the files under their bare names (the part after the last "/").
// When the archive already exists it is updated: its resources are kept and
// the given files are added, replacing resources of the same name. The
// archive is written to a temporary file beside it and renamed into place
// only when every file was stored whole, so a failure leaves any existing
// archive as it was. False on failure.
bool ArchiveCreate(const char* archivePath, int count, const char* const* paths);

// A file and the name it is stored under, which need not be a name the
// file system could give a file (a module's name may be longer).
struct ArchiveEntry
{
    const char* path;
    const char* name;
};

// Writes a new archive holding exactly these files, in this order, replacing
// whatever is at archivePath only on success.
bool ArchiveWrite(const char* archivePath, int count, const ArchiveEntry* entries);
// The same, each file stored under its bare name.
bool ArchiveWrite(const char* archivePath, int count, const char* const* paths);

// Writes every resource into the destination directory (new files of mode
// 0666 less the umask) and returns how many were written. Names that could
// leave the directory ("", ".", "..", anything with a "/") are refused, and
// of two resources with the same name only the first is written, the one
// the engine loads. failures (optional) receives the number of problems:
// resources refused or not written, plus one when the archive itself cannot
// be read.
int ArchiveExtract(const char* destination, const char* archivePath, int* failures = nullptr);

// Prints "size name" for every resource, in index order. False when the
// archive cannot be read or a resource is damaged.
bool ArchiveList(const char* archivePath, FILE* out = stdout);

} // namespace Kel

#endif
