// Helpers shared by the archive tests: scratch folders, whole-file reads and
// writes, and archives assembled byte by byte from the file layout.
#ifndef KEL_TESTS_CORE_ARCHIVE_ARCHIVE_TEST_SUPPORT_H
#define KEL_TESTS_CORE_ARCHIVE_ARCHIVE_TEST_SUPPORT_H

#include "Core/FileUtils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace KelTest
{

// A fresh folder under /tmp, removed with everything in it at the end.
struct TempDir
{
    std::string path;

    TempDir()
    {
        char t[] = "/tmp/kel-archive-test.XXXXXX";
        path = Kel_MakeTempDirectory(t) ? t : "";
    }
    ~TempDir() { Kel_DeleteDirectory(path.c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f)
    {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

inline std::string ReadBytes(const std::string& path)
{
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
    {
        return "<missing>";
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
    {
        out.append(buffer, n);
    }
    fclose(f);
    return out;
}

inline void PutWord(std::string& s, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
    {
        s += char((w >> (8 * i)) & 0xff);
    }
}

inline void SetWord(std::string& s, size_t at, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
    {
        s[at + i] = char((w >> (8 * i)) & 0xff);
    }
}

typedef std::vector<std::pair<std::string, std::string>> Files; // name, bytes

// The archive holding these files, put together from the layout rules alone:
// magic; index {1, length, count, entries {1, offset, n, name NUL padded to a
// multiple of 4}}; data records {2, padded size + 4, size, bytes padded};
// end record {0xFFFFFFFF, 0}.
inline std::string Layout(const Files& files)
{
    uint32_t indexLength = 4;
    for (const auto& f : files)
    {
        indexLength += (uint32_t(f.first.size()) & ~3u) + 16;
    }
    std::string out;
    PutWord(out, 0x017A6C76);
    PutWord(out, 1);
    PutWord(out, indexLength);
    PutWord(out, uint32_t(files.size()));
    uint32_t offset = 4 + 8 + indexLength;
    for (const auto& f : files)
    {
        uint32_t n = uint32_t(f.first.size());
        PutWord(out, 1);
        PutWord(out, offset);
        PutWord(out, n);
        out += f.first;
        out.append(((n & ~3u) + 4) - n, '\0');
        offset += 12 + ((uint32_t(f.second.size()) + 3) & ~3u);
    }
    for (const auto& f : files)
    {
        uint32_t s = uint32_t(f.second.size());
        PutWord(out, 2);
        PutWord(out, ((s + 3) & ~3u) + 4);
        PutWord(out, s);
        out += f.second;
        out.append(((s + 3) & ~3u) - s, '\0');
    }
    PutWord(out, 0xFFFFFFFF);
    PutWord(out, 0);
    return out;
}

// Runs a shell command line; its exit status.
inline int RunCommand(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Tool() { return std::string(KEL_BINARY_DIR) + "/bin/zolvin-archive"; }

} // namespace KelTest

#endif
