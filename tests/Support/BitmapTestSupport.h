// Helpers shared by the bitmap tests: a scratch folder per test, running
// ImageMagick (the independent encoder and reference decoder), and reading
// its raw pixel output.
#ifndef KEL_TESTS_SUPPORT_BITMAP_TEST_SUPPORT_H
#define KEL_TESTS_SUPPORT_BITMAP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace BitmapTest {

// A fresh folder, removed with everything in it when the object dies.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/kel-bitmaps-XXXXXX";
        const char* made = mkdtemp(pattern);
        fPath = made ? made : "";
    }
    ~ScratchFolder()
    {
        if (!fPath.empty())
        {
            std::string command = "rm -rf '" + fPath + "'";
            if (0 != system(command.c_str()))
            {
                fprintf(stderr, "could not remove %s\n", fPath.c_str());
            }
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// Runs a shell command; true when it exits with 0.
inline bool RunShell(const std::string& command)
{
    return 0 == system((command + " 2>/dev/null").c_str());
}

// Everything a shell command writes to its standard output.
inline std::vector<uint8_t> Output(const std::string& command)
{
    std::vector<uint8_t> bytes;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
    {
        return bytes;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    pclose(pipe);
    return bytes;
}

inline std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
    {
        return bytes;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    fclose(file);
    return bytes;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
    {
        return false;
    }
    bool ok = bytes.size() == fwrite(bytes.data(), 1, bytes.size(), file);
    return 0 == fclose(file) && ok;
}

// ImageMagick's convert, which setup installs; every fixture is made by it.
inline bool HaveConvert()
{
    static const bool have = RunShell("convert -version >/dev/null");
    return have;
}

} // namespace BitmapTest

#endif