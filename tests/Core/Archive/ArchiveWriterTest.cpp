/*
 * Checks that creating an archive writes exactly the bytes the shared Layout helper builds, both
 * through Kel::ArchiveCreate and through the command-line tool, and that a failed or refused
 * creation leaves existing files as they were. Each test works in its own TempDir, writes input
 * files with WriteBytes and compares whole archives read back with ReadBytes. Create is the
 * in-process path and RunCommand with Tool() is the user's path; the two must agree with Layout
 * and so with each other.
 */
#include "ArchiveTestSupport.h"
#include "Runtime/ArchiveTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KelTest;

namespace {

// Passes C-string pointers into paths, which stay valid for the whole call, then returns the
// archive's bytes. A failed creation records a test failure but still returns whatever ReadBytes
// finds.
std::string Create(const std::string& archive, const std::vector<std::string>& paths)
{
    std::vector<const char*> list;
    for (const std::string& p : paths)
    {
        list.push_back(p.c_str());
    }
    EXPECT_TRUE(Kel::ArchiveCreate(archive.c_str(), int(list.size()), list.data()));
    return ReadBytes(archive);
}

TEST(ArchiveWriter, SmallArchiveMatchesTheLayoutByteForByte)
{
    // A 3-byte name fills exactly 4 bytes, a 4-byte name takes 8; 5 bytes of
    // data take a length field of 12 and 3 bytes of padding.
    static const char kExpected[] =
        "vlz\x01"
        "\x01\0\0\0" "\x28\0\0\0" "\x02\0\0\0"
        "\x01\0\0\0" "\x34\0\0\0" "\x03\0\0\0" "abc\0"
        "\x01\0\0\0" "\x48\0\0\0" "\x04\0\0\0" "abcd" "\0\0\0\0"
        "\x02\0\0\0" "\x0c\0\0\0" "\x05\0\0\0" "hello" "\0\0\0"
        "\x02\0\0\0" "\x04\0\0\0" "\0\0\0\0"
        "\xff\xff\xff\xff" "\0\0\0\0";
    // sizeof counts the literal's terminating null, so one byte is dropped; building from a length
    // keeps the embedded zero bytes that a C-string constructor would stop at.
    const std::string expected(kExpected, sizeof(kExpected) - 1);
    ASSERT_EQ(92u, expected.size());
    // Checking the helper against the hand-written bytes first lets the later tests use Layout as
    // the reference.
    ASSERT_EQ(expected, Layout({ { "abc", "hello" }, { "abcd", "" } }));

    TempDir dir;
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "in").c_str()));
    WriteBytes(dir / "in/abc", "hello");
    WriteBytes(dir / "in/abcd", "");
    EXPECT_EQ(expected, Create(dir / "a.zla", { dir / "in/abc", dir / "in/abcd" }));

    // The tool, run as a user would, writes the same bytes.
    ASSERT_EQ(0, RunCommand(Tool() + " create " + (dir / "b.zla") + " " + (dir / "in/abc") + " " + (dir / "in/abcd")));
    EXPECT_EQ(expected, ReadBytes(dir / "b.zla"));
}

TEST(ArchiveWriter, EveryNameAndSizeAlignmentMatchesTheLayout)
{
    TempDir dir;
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "in").c_str()));
    Files files;
    std::vector<std::string> paths;
    // Name lengths 1 through 9 and these sizes together cover every remainder modulo 4, so each
    // padding case for names and for data occurs at least once.
    const size_t sizes[] = { 0, 1, 2, 3, 4, 5, 7, 8, 13 };
    for (size_t i = 0; i < 9; ++i)
    {
        std::string name = std::string(i + 1, char('a' + i));
        std::string bytes;
        for (size_t k = 0; k < sizes[i]; ++k)
        {
            // Data bytes start at 0xF0, so none is zero and padding mistaken for data would change
            // the comparison.
            bytes += char(0xF0 + k);
        }
        files.push_back({ name, bytes });
        WriteBytes(dir / ("in/" + name), bytes);
        paths.push_back(dir / ("in/" + name));
    }
    const std::string expected = Layout(files);
    EXPECT_EQ(expected, Create(dir / "all.zla", paths));

    std::string command = Tool() + " create " + (dir / "tool.zla");
    for (const std::string& p : paths)
    {
        command += " " + p;
    }
    ASSERT_EQ(0, RunCommand(command));
    EXPECT_EQ(expected, ReadBytes(dir / "tool.zla"));
}

TEST(ArchiveWriter, EmptyArchiveIsTwentyFourBytes)
{
    TempDir dir;
    // Given no input paths, the tool still writes a valid archive.
    ASSERT_EQ(0, RunCommand(Tool() + " create " + (dir / "empty.zla")));
    std::string bytes = ReadBytes(dir / "empty.zla");
    EXPECT_EQ(24u, bytes.size());
    EXPECT_EQ(Layout({}), bytes);
}

TEST(ArchiveWriter, CreatingOverAnArchiveUpdatesIt)
{
    TempDir dir;
    WriteBytes(dir / "b", "old b");
    WriteBytes(dir / "a", "a");
    // The first archive holds b and a, passed in reverse name order.
    Create(dir / "x.zla", { dir / "b", dir / "a" });

    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "new").c_str()));
    WriteBytes(dir / "new/b", "new b!");
    WriteBytes(dir / "new/c", "c");
    // Resources are kept, replaced by name, and stored in name order.
    EXPECT_EQ(Layout({ { "a", "a" }, { "b", "new b!" }, { "c", "c" } }),
        Create(dir / "x.zla", { dir / "new/b", dir / "new/c" }));
}

TEST(ArchiveWriter, AFileThatCannotBeStoredFailsTheWholeArchive)
{
    TempDir dir;
    WriteBytes(dir / "good", "good bytes");
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "folder").c_str()));
    // In the update cases this is written as the archive beforehand, and it must survive the
    // failed call unchanged.
    const std::string existing = Layout({ { "kept", "kept bytes" } });

    struct Case { const char* bad; bool update; };
    const Case cases[] = {
        { "missing", false }, { "missing", true },
        { "folder", false }, { "folder", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.bad) + (c.update ? " (update)" : " (new)"));
        TempDir out;
        std::string archive = out / "x.zla";
        if (c.update)
        {
            WriteBytes(archive, existing);
        }
        const std::string good = dir / "good";
        const std::string bad = dir / c.bad;
        // The bad path sits between two good ones, so a failure after a file was already stored
        // must still abandon the whole archive.
        const char* paths[] = { good.c_str(), bad.c_str(), good.c_str() };
        EXPECT_FALSE(Kel::ArchiveCreate(archive.c_str(), 3, paths));
        if (c.update)
        {
            EXPECT_EQ(existing, ReadBytes(archive));
        }
        else
        {
            // When the archive is new, a failure creates no file at all.
            EXPECT_FALSE(Kel_FileExists(archive.c_str()));
        }
        // No half-written temporary file is left beside it.
        EXPECT_EQ(c.update ? 1u : 0u, Kel_ListDirectory(out.path.c_str()).size());
    }
}

TEST(ArchiveWriter, AFileThatIsNotAnArchiveIsNeverOverwritten)
{
    TempDir dir;
    WriteBytes(dir / "main.lua", "print 'my only copy'\n");
    WriteBytes(dir / "f", "f");
    const std::string f = dir / "f";
    const char* paths[] = { f.c_str() };
    // A file that is not an archive is refused rather than replaced.
    EXPECT_FALSE(Kel::ArchiveCreate((dir / "main.lua").c_str(), 1, paths));
    EXPECT_EQ("print 'my only copy'\n", ReadBytes(dir / "main.lua"));
}

} // namespace
