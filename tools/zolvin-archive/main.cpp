// zolvin-archive: creates, lists and extracts resource archives, and makes
// application bundle folders from game folders.
#include "Runtime/ArchiveTool.h"
#include "Bundle.h"
#include "Core/FileUtils.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace
{

// Prints the synopsis to standard error and returns 2, which main passes on as the exit status for
// bad arguments.
int Usage()
{
    fprintf(stderr,
        "usage: zolvin-archive create ARCHIVE FILE...     create or update ARCHIVE with the files\n"
        "       zolvin-archive list ARCHIVE               print the size and name of every resource\n"
        "       zolvin-archive extract ARCHIVE DESTDIR    write every resource into DESTDIR\n"
        "       zolvin-archive bundle GAMEDIR BUNDLEDIR   make an application bundle from a game folder\n");
    return 2;
}

// The Lua compiler is installed beside this tool.
std::string CompilerPath()
{
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so the path below is built from the n bytes it reports.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
    {
        // With no link to read, the bare name is used; MakeBundle checks it with access and runs
        // it with posix_spawn, neither of which searches PATH.
        return "zolvin-luac";
    }
    std::string path(self, size_t(n));
    // Keeps everything up to the last slash, so /opt/bin/zolvin-archive becomes
    // /opt/bin/zolvin-luac.
    return path.substr(0, path.rfind('/') + 1) + "zolvin-luac";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return Usage();
    }
    const char* command = argv[1];
    if (0 == strcmp(command, "create") && argc >= 3)
    {
        // argc - 3 may be 0: create then gets the archive alone and no files.
        return Kel::ArchiveCreate(argv[2], argc - 3, argv + 3) ? 0 : 1;
    }
    if (0 == strcmp(command, "list") && 3 == argc)
    {
        return Kel::ArchiveList(argv[2]) ? 0 : 1;
    }
    if (0 == strcmp(command, "extract") && 4 == argc)
    {
        if (!Kel_MakeDirectoryPath(argv[3]))
        {
            fprintf(stderr, "zlv: cannot make the folder '%s'\n", argv[3]);
            return 1;
        }
        int failures = 0;
        // Failures are counted per resource; any failure makes the exit status 1.
        Kel::ArchiveExtract(argv[3], argv[2], &failures);
        return 0 == failures ? 0 : 1;
    }
    if (0 == strcmp(command, "bundle") && 4 == argc)
    {
        // The temporary string from CompilerPath lives until the whole statement ends, so its
        // c_str stays valid throughout MakeBundle.
        return MakeBundle(argv[2], argv[3], CompilerPath().c_str()) ? 0 : 1;
    }
    return Usage();
}
