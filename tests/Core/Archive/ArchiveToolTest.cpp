/*
 * Exercises Kel::ArchiveCreate, ArchiveList and ArchiveExtract directly and through the
 * zolvin-archive command. It covers round trips of files of many sizes, the mode extracted files
 * get, names that would leave the destination, links in the destination, and archives that cannot
 * be read. ListToString captures ArchiveList's output through a temporary FILE. Names turns a
 * folder's full paths into sorted names relative to it.
 */
#include "ArchiveTestSupport.h"
#include "Runtime/ArchiveTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace KelTest;

namespace {

std::string ListToString(const std::string& archive, bool* ok)
{
    // An anonymous temporary file, read back from the start after ArchiveList writes to it.
    FILE* out = tmpfile();
    *ok = Kel::ArchiveList(archive.c_str(), out);
    rewind(out);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0)
    {
        text.append(buffer, n);
    }
    fclose(out);
    return text;
}

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const std::string& p : Kel_ListDirectory(dir.c_str()))
    {
        // Cuts the folder and its slash off each full path.
        names.push_back(p.substr(dir.size() + 1));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ArchiveTool, ListAndExtractRoundTripAFolder)
{
    TempDir dir;
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "in").c_str()));
    // Sizes with every remainder mod 4 exercise the padding of data records, along with a large
    // file.
    const size_t sizes[] = { 0, 1, 2, 3, 5, 6, 7, 64, 1023, 70001 };
    std::vector<std::string> paths;
    std::string expectedList;
    Files files;
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i)
    {
        std::string name = "file" + std::to_string(i) + (i % 2 ? ".lu" : ".png");
        std::string bytes;
        for (size_t k = 0; k < sizes[i]; ++k)
        {
            bytes += char((k * 31 + i) & 0xff);
        }
        WriteBytes(dir / ("in/" + name), bytes);
        paths.push_back(dir / ("in/" + name));
        files.push_back({ name, bytes });
        char line[64];
        // The size is right-aligned in seven columns, followed by the name.
        snprintf(line, sizeof(line), "%7d %s\n", int(sizes[i]), name.c_str());
        expectedList += line;
    }
    std::vector<const char*> list;
    for (const std::string& p : paths)
    {
        list.push_back(p.c_str());
    }
    std::string archive = dir / "x.zla";
    ASSERT_TRUE(Kel::ArchiveCreate(archive.c_str(), int(list.size()), list.data()));

    bool ok = false;
    EXPECT_EQ(expectedList, ListToString(archive, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ("      0 file0.png\n", expectedList.substr(0, 18));
    EXPECT_EQ("  70001 file9.lu\n", expectedList.substr(expectedList.rfind("  700")));

    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "out").c_str()));
    int failures = -1;
    EXPECT_EQ(int(files.size()), Kel::ArchiveExtract((dir / "out").c_str(), archive.c_str(), &failures));
    EXPECT_EQ(0, failures);
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = umask(0);
    umask(mask);
    for (const auto& f : files)
    {
        EXPECT_EQ(f.second, ReadBytes(dir / ("out/" + f.first))) << f.first;
        struct stat info;
        ASSERT_EQ(0, stat((dir / ("out/" + f.first)).c_str(), &info));
        // A plain new file's mode: 0666 less the umask bits.
        EXPECT_EQ(0666u & ~mask, info.st_mode & 0777) << f.first;
    }

    // The tool's own extract gives the same files.
    ASSERT_EQ(0, RunCommand(Tool() + " extract " + archive + " " + (dir / "tool-out")));
    for (const auto& f : files)
    {
        EXPECT_EQ(f.second, ReadBytes(dir / ("tool-out/" + f.first))) << f.first;
    }
}

// The tool's files get the mode any new file of the user gets.
TEST(ArchiveTool, ExtractedFilesTakeTheModeOfANewFileUnderTheUmask)
{
    TempDir dir;
    std::string archive = dir / "x.zla";
    WriteBytes(archive, Layout({ { "main.lu", "chunk" }, { "empty.png", "" } }));
    // For example, 0666 with 022 cleared gives 0644.
    const struct { const char* umask; mode_t mode; } cases[] = {
        { "022", 0644 }, { "027", 0640 }, { "002", 0664 }, { "077", 0600 },
    };
    for (const auto& c : cases)
    {
        const std::string out = dir / (std::string("out-") + c.umask);
        // The umask is set in the same shell that runs the tool, so only the tool sees it.
        ASSERT_EQ(0, RunCommand(std::string("umask ") + c.umask + " && " + Tool() + " extract " + archive + " " + out));
        for (const char* name : { "main.lu", "empty.png" })
        {
            struct stat info;
            ASSERT_EQ(0, stat((out + "/" + name).c_str(), &info)) << name;
            EXPECT_EQ(c.mode, info.st_mode & 0777) << "umask " << c.umask << ": " << name;
        }
    }
}

TEST(ArchiveTool, ExtractWritesOnlyPlainNamesInsideTheDestination)
{
    TempDir dir;
    std::string archive = dir / "evil.zla";
    WriteBytes(archive, Layout({
        { "../escaped", "a" }, { "/tmp/absolute", "b" }, { "sub/dir", "c" },
        { "..", "d" }, { ".", "e" }, { "", "f" },
        { "first", "1" }, { "first", "2" }, { "a..b", "dots inside a name are fine" } }));
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "out").c_str()));

    int failures = 0;
    // The six names that are empty, ".", ".." or contain a slash fail. The second "first" is
    // neither written nor counted, so 2 are written and 6 fail out of 9 entries.
    EXPECT_EQ(2, Kel::ArchiveExtract((dir / "out").c_str(), archive.c_str(), &failures));
    EXPECT_EQ(6, failures);
    EXPECT_EQ((std::vector<std::string> { "a..b", "first" }), Names(dir / "out"));
    // Of two resources with one name, the one the engine loads is written.
    EXPECT_EQ("1", ReadBytes(dir / "out/first"));
    EXPECT_FALSE(Kel_FileExists((dir / "escaped").c_str()));
    EXPECT_FALSE(Kel_FileExists("/tmp/absolute"));
    // The tool exits with 1 when any entry fails.
    EXPECT_EQ(1, RunCommand(Tool() + " extract " + archive + " " + (dir / "tool-out") + " 2>/dev/null"));
}

TEST(ArchiveTool, ExtractDoesNotWriteThroughALinkInTheDestination)
{
    TempDir dir;
    WriteBytes(dir / "victim", "unchanged");
    std::string archive = dir / "x.zla";
    WriteBytes(archive, Layout({ { "name", "payload" } }));
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "out").c_str()));
    ASSERT_EQ(0, symlink((dir / "victim").c_str(), (dir / "out/name").c_str()));

    int failures = 0;
    // The link already at out/name counts as a failure, and its target keeps its bytes.
    EXPECT_EQ(0, Kel::ArchiveExtract((dir / "out").c_str(), archive.c_str(), &failures));
    EXPECT_EQ(1, failures);
    EXPECT_EQ("unchanged", ReadBytes(dir / "victim"));
}

TEST(ArchiveTool, UnreadableArchivesAreReported)
{
    TempDir dir;
    WriteBytes(dir / "not-an-archive", "print 'hello'\n");
    WriteBytes(dir / "empty", "");
    std::string damaged = Layout({ { "x", "y" } });
    SetWord(damaged, 12, 1000); // more entries than the file holds
    WriteBytes(dir / "damaged", damaged);

    // Each unreadable archive lists nothing, reports failure, and counts as a single extraction
    // failure.
    for (const char* name : { "missing", "not-an-archive", "empty", "damaged" })
    {
        bool ok = true;
        EXPECT_EQ("", ListToString(dir / name, &ok)) << name;
        EXPECT_FALSE(ok) << name;
        int failures = 0;
        EXPECT_EQ(0, Kel::ArchiveExtract(dir.path.c_str(), (dir / name).c_str(), &failures)) << name;
        EXPECT_EQ(1, failures) << name;
        EXPECT_EQ(1, RunCommand(Tool() + " list " + (dir / name) + " 2>/dev/null")) << name;
    }
}

} // namespace
