/*
 * Feeds the archive reader damaged, truncated and randomly mutated archives, and checks both what
 * it reports and what a game then gets when it loads modules. Each case builds an archive with
 * Base() or Layout(), alters the bytes, and constructs a Kel::Archive over them. The test then
 * compares GetStatus, GetError and the outcome of Load for each module. Every input is also passed
 * to KelCheckArchiveInput, which must report no fault, whether the reader accepted the bytes or
 * refused them.
 */
#include "Runtime/Archive.h"
#include "ArchiveTestSupport.h"
#include "tests/Core/Archive/Fuzz/ArchiveFuzzCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

using namespace KelTest;

namespace {

// What a game sees when it loads name: the value the chunk returns, or the
// error message.
std::string Load(Kel::Archive& archive, const char* name)
{
    // A fresh state for each load, so one resource's globals or stack cannot affect the next.
    lua_State* L = luaL_newstate();
    std::string result;
    // The chunk runs for one result only if LoadResource returned 0; otherwise the error is
    // already on top of the stack.
    if (0 == archive.LoadResource(L, name) && 0 == lua_pcall(L, 0, 1, 0))
    {
        result = "returns " + std::string(lua_tostring(L, -1));
    }
    else
    {
        // Both a load failure and a runtime error from pcall leave their message on top of the
        // stack.
        result = lua_tostring(L, -1);
    }
    lua_close(L);
    return result;
}

// Two modules: index entries at 16 and 36 (offset words at 20 and 40, name
// lengths at 24 and 44), data records at 56 and 76 (size words at 64 and
// 84), the end record at 96; 104 bytes in all.
std::string Base() { return Layout({ { "main.lu", "return 1" }, { "util.lu", "return 2" } }); }

// Only a wrong magic gives the missing-resource message for main.lu. Every other refusal, and any
// bad data record, gives the corrupted one.
const char kMainMissing[] = "resource (main.lu) does not exist in archive";
const char kMainCorrupt[] = "archive is corrupted. could not resolve resource (main.lu)";
const char kUtilCorrupt[] = "archive is corrupted. could not resolve resource (util.lu)";

TEST(ArchiveCorruption, DamagedArchivesAreRefusedWithAReason)
{
    // Pins the size that the word offsets in the cases below assume.
    ASSERT_EQ(104u, Base().size());
    // status and reason are what the constructor reports. main and util are what Load gives for
    // each module; util is null when the case does not check it.
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        Kel::Archive::Status status;
        const char* reason;
        const char* main;
        const char* util;
    };
    // Further offsets in Base: the count word at 12, main's name at 28..35, util's name at 48..55,
    // main's bytes at 68..75 and util's bytes at 88..95. So b[35] overwrites main's NUL, and a cut
    // at 50 falls inside util's name.
    const Case cases[] = {
        { "intact", [](std::string&) {}, Kel::Archive::kOk, "", "returns 1", "returns 2" },
        { "no end record", [](std::string& b) { b.resize(96); }, Kel::Archive::kOk, "", "returns 1", "returns 2" },
        { "wrong magic", [](std::string& b) { b[0] = 'x'; },
          Kel::Archive::kNotArchive, "not a zlv archive", kMainMissing, nullptr },
        { "first record not the index", [](std::string& b) { SetWord(b, 4, 2); },
          Kel::Archive::kNoIndex, "the first record is not the index", kMainCorrupt, nullptr },
        { "cut in the record header", [](std::string& b) { b.resize(8); },
          Kel::Archive::kCorrupted, "ends before its index record", kMainCorrupt, nullptr },
        { "cut before the count", [](std::string& b) { b.resize(14); },
          Kel::Archive::kCorrupted, "index record is truncated", kMainCorrupt, nullptr },
        { "count too large", [](std::string& b) { SetWord(b, 12, 0xFFFFFFFF); },
          Kel::Archive::kCorrupted, "claims 4294967295 entries", kMainCorrupt, nullptr },
        { "one entry too many", [](std::string& b) { SetWord(b, 12, 3); },
          Kel::Archive::kCorrupted, "index entry 2", kMainCorrupt, nullptr },
        { "name length past the end", [](std::string& b) { SetWord(b, 24, 0xFFFFFFF0); },
          Kel::Archive::kCorrupted, "name of index entry 0 runs past the end", kMainCorrupt, nullptr },
        { "name without its NUL", [](std::string& b) { b[35] = 'x'; },
          Kel::Archive::kCorrupted, "name of index entry 0 is not 7 bytes followed by a NUL", kMainCorrupt, nullptr },
        { "NUL inside a name", [](std::string& b) { b[30] = 0; },
          Kel::Archive::kCorrupted, "name of index entry 0 is not 7 bytes", kMainCorrupt, nullptr },
        { "cut inside the index", [](std::string& b) { b.resize(50); },
          Kel::Archive::kCorrupted, "name of index entry 1 runs past the end", kMainCorrupt, nullptr },
        // The index is sound, a data record is not: only that resource fails.
        { "offset past the end", [](std::string& b) { SetWord(b, 20, 104); },
          Kel::Archive::kOk, "", kMainCorrupt, "returns 2" },
        { "offset on the last word", [](std::string& b) { SetWord(b, 20, 100); },
          Kel::Archive::kOk, "", kMainCorrupt, "returns 2" },
        { "offset of 2^31", [](std::string& b) { SetWord(b, 20, 0x80000000u); },
          Kel::Archive::kOk, "", kMainCorrupt, "returns 2" },
        { "offset not at a data record", [](std::string& b) { SetWord(b, 20, 16); },
          Kel::Archive::kOk, "", kMainCorrupt, "returns 2" },
        { "size past the end", [](std::string& b) { SetWord(b, 64, 0x1000); },
          Kel::Archive::kOk, "", kMainCorrupt, "returns 2" },
        { "size of 4 GiB", [](std::string& b) { SetWord(b, 84, 0xFFFFFFFF); },
          Kel::Archive::kOk, "", "returns 1", kUtilCorrupt },
        { "cut inside the last data record", [](std::string& b) { b.resize(90); },
          Kel::Archive::kOk, "", "returns 1", kUtilCorrupt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bytes = Base();
        c.damage(bytes);
        Kel::Archive archive(nullptr, bytes.data(), bytes.size());
        EXPECT_EQ(c.status, archive.GetStatus());
        // Finding an empty reason always gives 0, so the cases with reason "" pass whatever
        // GetError holds.
        EXPECT_NE(std::string::npos, archive.GetError().find(c.reason)) << archive.GetError();
        EXPECT_EQ(c.main, Load(archive, "main.lu"));
        // Cases that refuse the whole archive leave util null and skip this check.
        if (c.util)
        {
            EXPECT_EQ(c.util, Load(archive, "util.lu"));
        }
        EXPECT_EQ(nullptr, KelCheckArchiveInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
}

// Cuts Base at every length from 0 to its full 104 bytes.
TEST(ArchiveCorruption, EveryTruncationIsRefusedOrReadInsideTheFile)
{
    const std::string base = Base();
    for (size_t length = 0; length <= base.size(); ++length)
    {
        SCOPED_TRACE(length);
        // An exact-size copy, so that a read past it is a read past the heap block.
        std::vector<uint8_t> bytes(base.begin(), base.begin() + length);
        ASSERT_EQ(nullptr, KelCheckArchiveInput(bytes.data(), bytes.size()));
        Kel::Archive archive(nullptr, bytes.data(), bytes.size());
        // 56 bytes hold the magic and the whole index, so from there the archive opens. By 76,
        // main's record (12-byte header plus 8 bytes of chunk) is whole, and by 96 util's is too.
        // The end record is never needed.
        EXPECT_EQ(length >= 56, Kel::Archive::kOk == archive.GetStatus());
        const unsigned char* data;
        uint32_t size;
        EXPECT_EQ(length >= 76, archive.FindResource("main.lu", &data, &size));
        EXPECT_EQ(length >= 96, archive.FindResource("util.lu", &data, &size));
    }
}

// 1000 entries cannot fit in 104 bytes, so opening the file refuses it and prints the reason to
// stdout.
TEST(ArchiveCorruption, DamagedFilesAreLoggedWhenOpened)
{
    TempDir dir;
    std::string bytes = Base();
    SetWord(bytes, 12, 1000);
    WriteBytes(dir / "damaged", bytes);
    testing::internal::CaptureStdout();
    Kel::Archive archive(nullptr, (dir / "damaged").c_str());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, testing::HasSubstr("ERROR: resource archive '" + (dir / "damaged") +
        "' refused: the index claims 1000 entries, more than the file can hold\n"));
}

TEST(ArchiveCorruption, CorpusInputsReplay)
{
    // KEL_TEST_DATA is a build-time folder. An empty corpus fails the test rather than passing
    // with nothing checked.
    std::string corpus = std::string(KEL_TEST_DATA) + "/archive-corpus";
    std::vector<std::string> files = Kel_ListDirectory(corpus.c_str());
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files)
    {
        std::string text = ReadBytes(path);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(nullptr, KelCheckArchiveInput(bytes.data(), bytes.size())) << path;
    }
}

TEST(ArchiveCorruption, RandomDamageNeverLeadsOutsideTheFile)
{
    Files files;
    for (int i = 0; i < 12; ++i)
    {
        // Names of 1 to 7 bytes cover every padding of the name area. Data sizes 0, 3, ..., 33
        // cover every remainder mod 4 in the data records.
        files.push_back({ std::string(size_t(i % 7 + 1), char('a' + i)), std::string(size_t(i * 3), char(i)) });
    }
    const std::string base = Layout(files);
    // The seed is fixed, so a failing round number reproduces the same bytes.
    std::mt19937 random(20240611);
    // Small counts and record types, the signed and unsigned extremes, and sizes at and around the
    // archive's length, planted as whole words.
    const uint32_t interesting[] = { 0, 1, 2, 3, 4, 0x7fffffff, 0x80000000u, 0xfffffffcu, 0xffffffffu,
                                     uint32_t(base.size()), uint32_t(base.size() - 4), uint32_t(base.size() + 4) };
    int refused = 0;
    for (int round = 0; round < 20000; ++round)
    {
        std::string bytes = base;
        int steps = 1 + int(random() % 4);
        for (int s = 0; s < steps && !bytes.empty(); ++s)
        {
            size_t at = random() % bytes.size();
            // The five mutations are: overwrite a byte, plant an interesting word at the aligned
            // word holding at, truncate at at, delete 1 to 8 bytes, or insert 1 to 8 copies of one
            // byte.
            switch (random() % 5)
            {
            case 0: bytes[at] = char(random()); break;
            case 1:
                // at & ~3 is never above at, so when at + 4 fits, the aligned word fits too.
                if (at + 4 <= bytes.size())
                {
                    SetWord(bytes, at & ~size_t(3), interesting[random() % (sizeof(interesting) / 4)]);
                }
                break;
            case 2: bytes.resize(at); break;
            case 3: bytes.erase(at, 1 + random() % 8); break;
            case 4: bytes.insert(at, std::string(1 + random() % 8, char(random()))); break;
            }
        }
        // An exact-size heap copy, for the same reason as in the truncation test.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        Kel::Archive archive(nullptr, exact.data(), exact.size());
        refused += Kel::Archive::kOk != archive.GetStatus();
        const char* fault = KelCheckArchiveInput(exact.data(), exact.size());
        ASSERT_EQ(nullptr, fault) << "round " << round;
    }
    // Both outcomes occur, or the damage is not reaching the reader.
    EXPECT_GT(refused, 1000);
    EXPECT_LT(refused, 19000);
}

} // namespace
