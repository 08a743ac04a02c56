/*
 * Tests the Kel_ file helpers against a real file system inside temporary directories: copying,
 * creating nested directories, listing, deleting trees that contain symbolic links, and a handful
 * of small calls. The tests that use relative paths change the working directory and must restore
 * it, because later tests resolve their paths from it.
 */
#include "tests/Core/Archive/ArchiveTestSupport.h"
#include "Core/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

using KelTest::ReadBytes;
using KelTest::TempDir;
using KelTest::WriteBytes;

namespace {

TEST(FileUtils, CopyFileCopiesEveryByteAndRefusesAMissingSource)
{
    TempDir dir;
    // The sizes cover empty, one byte and lengths on both sides of 1024, and the destination is
    // overwritten each round.
    for (size_t size : { size_t(0), size_t(1), size_t(1024), size_t(2500) })
    {
        std::string bytes;
        for (size_t i = 0; i < size; ++i)
        {
            bytes += char(i * 7 + 3);
        }
        WriteBytes(dir / "src", bytes);
        ASSERT_TRUE(Kel_CopyFile((dir / "src").c_str(), (dir / "dst").c_str())) << size;
        EXPECT_EQ(bytes, ReadBytes(dir / "dst")) << size;
    }

    // A failed copy must not create the destination.
    EXPECT_FALSE(Kel_CopyFile((dir / "missing").c_str(), (dir / "never").c_str()));
    EXPECT_FALSE(Kel_FileExists((dir / "never").c_str()));
}

TEST(FileUtils, MakeDirectoryPathCreatesParentsAndNeedsADirectory)
{
    TempDir dir;
    EXPECT_TRUE(Kel_MakeDirectoryPath((dir / "a/b/c").c_str()));
    EXPECT_TRUE(Kel_IsDirectory((dir / "a/b/c").c_str()));
    // A directory that already exists counts as success.
    EXPECT_TRUE(Kel_MakeDirectoryPath((dir / "a/b").c_str()));

    // A plain file in the way is not the directory asked for.
    WriteBytes(dir / "file", "x");
    // A file at the path itself, or as a parent of it, is a failure rather than a directory.
    EXPECT_FALSE(Kel_MakeDirectoryPath((dir / "file").c_str()));
    EXPECT_FALSE(Kel_MakeDirectoryPath((dir / "file/sub").c_str()));

    // A relative name without "/" whose parent is missing.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    // After moving into a and removing the tree innermost first, the working directory no longer
    // exists, so the parent of orphan is missing.
    ASSERT_EQ(0, chdir((dir / "a").c_str()));
    ASSERT_EQ(0, rmdir((dir / "a/b/c").c_str()));
    ASSERT_EQ(0, rmdir((dir / "a/b").c_str()));
    ASSERT_EQ(0, rmdir((dir / "a").c_str()));
    EXPECT_FALSE(Kel_MakeDirectoryPath("orphan"));
    // Restores the working directory before later tests resolve paths.
    ASSERT_EQ(0, chdir(cwd));
}

TEST(FileUtils, ListDirectoryGivesFullPathsHiddenNamesIncluded)
{
    TempDir dir;
    WriteBytes(dir / "visible", "");
    WriteBytes(dir / ".cache", "");
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "sub").c_str()));
    std::vector<std::string> list = Kel_ListDirectory(dir.path.c_str());
    // The listing order is not defined, so both sides are compared sorted.
    std::sort(list.begin(), list.end());
    EXPECT_EQ((std::vector<std::string> { dir / ".cache", dir / "sub", dir / "visible" }), list);
    // A missing directory lists as empty.
    EXPECT_TRUE(Kel_ListDirectory((dir / "none").c_str()).empty());
}

TEST(FileUtils, DeleteDirectoryRemovesTheTreeButNeverFollowsLinks)
{
    TempDir outside;
    WriteBytes(outside / "keep.txt", "precious");
    ASSERT_TRUE(Kel_MakeDirectoryPath((outside / "dir/deeper").c_str()));
    WriteBytes(outside / "dir/deeper/keep.txt", "also precious");

    TempDir scratch;
    std::string tree = scratch / "tree";
    ASSERT_TRUE(Kel_MakeDirectoryPath((tree + "/a/b").c_str()));
    WriteBytes(tree + "/a/b/file", "x");
    WriteBytes(tree + "/top", "y");
    // The tree holds a link to a directory outside it, a link to a file outside it, and a dangling
    // link; deletion must remove the links themselves and leave their targets.
    ASSERT_EQ(0, symlink((outside / "dir").c_str(), (tree + "/a/link-to-dir").c_str()));
    ASSERT_EQ(0, symlink((outside / "keep.txt").c_str(), (tree + "/link-to-file").c_str()));
    ASSERT_EQ(0, symlink("/nonexistent/target", (tree + "/dangling").c_str()));

    EXPECT_TRUE(Kel_DeleteDirectory(tree.c_str()));
    EXPECT_FALSE(Kel_FileExists(tree.c_str()));
    EXPECT_EQ("precious", ReadBytes(outside / "keep.txt"));
    EXPECT_EQ("also precious", ReadBytes(outside / "dir/deeper/keep.txt"));

    // A link given as the directory itself: the link goes, its target stays.
    ASSERT_EQ(0, symlink((outside / "dir").c_str(), (scratch / "link").c_str()));
    EXPECT_TRUE(Kel_DeleteDirectory((scratch / "link").c_str()));
    EXPECT_FALSE(Kel_FileExists((scratch / "link").c_str()));
    EXPECT_EQ("also precious", ReadBytes(outside / "dir/deeper/keep.txt"));
}

TEST(FileUtils, DeleteDirectoryByRelativePath)
{
    TempDir dir;
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "rel/x/y").c_str()));
    WriteBytes(dir / "rel/x/y/f", "z");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(dir.path.c_str()));
    // The relative name resolves against the temporary directory just entered.
    EXPECT_TRUE(Kel_DeleteDirectory("rel"));
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_FALSE(Kel_FileExists((dir / "rel").c_str()));
}

TEST(FileUtils, SmallCombinedOperations)
{
    TempDir dir;
    // Zero arguments map nothing, and syncing a null address returns 0.
    EXPECT_EQ(nullptr, Kel_MapFile(0, 0, 0, false));
    EXPECT_EQ(0, Kel_SyncFile(nullptr, 16));

    char* copy = reinterpret_cast<char*>(&dir); // sentinel: must stay untouched
    // For an existing path the out-pointer is left as it was.
    EXPECT_TRUE(Kel_FileExistsCopy(dir.path.c_str(), &copy));
    EXPECT_EQ(reinterpret_cast<char*>(&dir), copy);
    // For a missing path the out-pointer receives a heap copy of the path, released here with
    // free.
    EXPECT_FALSE(Kel_FileExistsCopy((dir / "none").c_str(), &copy));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(dir / "none", copy);
    free(copy);

    EXPECT_EQ(5u, Kel_WriteFile((dir / "w").c_str(), "hello", 5));
    EXPECT_EQ("hello", ReadBytes(dir / "w"));
    // A missing parent directory means no bytes are written.
    EXPECT_EQ(0u, Kel_WriteFile((dir / "no/such/dir").c_str(), "hello", 5));
}

} // namespace
