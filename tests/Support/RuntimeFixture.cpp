/*
 * Test scaffolding for running a real Kel::Runtime against a throwaway game directory. TempGame
 * owns the directory: it writes loose files or one archive of them, and removes its files when
 * destroyed. Harness ties a TestPlatform rooted at that directory to a runtime and a
 * RecordingDelegate. A test then calls Start, or Load, before using Run, Eval or Number on the
 * runtime's Lua state. The global Lua function `record`, installed once the Lua libraries are
 * ready, appends strings to a Record that Join flattens for comparison.
 */
#include "RuntimeFixture.h"

#include "LuaContext.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <unistd.h>

namespace KelTest {

TempGame::TempGame()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kel-game-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // When mkdtemp fails, fPath stays empty, and the destructor then does nothing.
    if (mkdtemp(buffer.data()))
    {
        fPath = buffer.data();
    }
}

TempGame::~TempGame()
{
    if (fPath.empty())
    {
        return;
    }
    if (DIR* dir = opendir(fPath.c_str()))
    {
        // Only plain entries are unlinked and subdirectories are not descended into, so rmdir
        // succeeds only for a flat game.
        while (struct dirent* entry = readdir(dir))
        {
            if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
            {
                unlink((fPath + "/" + entry->d_name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(fPath.c_str());
}

void TempGame::Write(const std::string& name, const std::string& contents) const
{
    std::ofstream out(fPath + "/" + name, std::ios::binary);
    out << contents;
}

// Writes word least significant byte first; for example, 1 becomes the bytes 01 00 00 00.
static void PutWord(std::string& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(char((word >> (8 * i)) & 0xff));
    }
}

void TempGame::WriteArchive(const std::map<std::string, std::string>& files) const
{
    // Magic, index record, data records, end record: all words little-endian,
    // names and data padded to whole words.
    uint32_t indexLength = 4;
    for (const auto& f : files)
    {
        // Each entry is three words plus its name padded to at least one NUL. An 8-byte name takes
        // (8 & ~3) + 4 = 12 bytes, so the entry is 12 + 12 = 24 bytes, which is the 16 added here
        // plus the name's 8.
        indexLength += uint32_t((f.first.size() & ~3u) + 16);
    }

    std::string out("vlz\x01", 4);
    PutWord(out, 1);
    PutWord(out, indexLength);
    PutWord(out, uint32_t(files.size()));
    // The first data record starts after the magic (4 bytes), the index record's kind and length
    // words (8 bytes) and the index body.
    uint32_t offset = 4 + 8 + indexLength;
    for (const auto& f : files)
    {
        PutWord(out, 1);
        PutWord(out, offset);
        PutWord(out, uint32_t(f.first.size()));
        std::string name = f.first;
        name.resize((f.first.size() & ~3u) + 4, '\0');
        out += name;
        offset += 12 + uint32_t((f.second.size() + 3) & ~3u);
    }
    for (const auto& f : files)
    {
        const uint32_t padded = uint32_t((f.second.size() + 3) & ~3u);
        PutWord(out, 2);
        // The length counts the size word and the padded data. For example, 5 data bytes pad to 8
        // and give a length of 12, while the offset above advances by 20.
        PutWord(out, padded + 4);
        PutWord(out, uint32_t(f.second.size()));
        std::string data = f.second;
        data.resize(padded, '\0');
        out += data;
    }
    PutWord(out, 0xffffffffu);
    PutWord(out, 0);
    Write(Kel::Runtime::kArchiveName, out);
}

static int RecordFromLua(lua_State* L)
{
    Record* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
    record->push_back(luaL_checkstring(L, 1));
    return 0;
}

void InstallRecorder(lua_State* L, Record& record)
{
    // The Record is reached through a light userdata pointer, so it must outlive every Lua call to
    // `record`.
    lua_pushlightuserdata(L, &record);
    lua_pushcclosure(L, RecordFromLua, 1);
    lua_setglobal(L, "record");
}

void RecordingDelegate::DidInitializeLuaLibraries(Kel::Runtime& runtime)
{
    fRecord.push_back("DidInitializeLuaLibraries");
    InstallRecorder(runtime.L(), fRecord);
}

uint64_t TestPlatform::GetAbsoluteTime() const
{
    return fOverride ? fNow : Kel::LinuxPlatform::GetAbsoluteTime();
}

Harness::Harness(const TempGame& game)
:   platform(game.Path()),
    runtime(new Kel::Runtime(platform))
{
    runtime->SetDelegate(&delegate);
    runtime->SetProperty(Kel::Runtime::kIsPlainFiles, true);
}

Harness::~Harness()
{
    delete runtime;
}

int Harness::Load(const Kel::Runtime::LoadParameters& parameters)
{
    return runtime->LoadApplication(parameters);
}

void Harness::Start()
{
    // On failure, ASSERT_EQ returns from Start, so the run loop is never begun.
    ASSERT_EQ(Kel::Runtime::kLoadSuccess, Load());
    runtime->BeginRunLoop();
}

void Harness::Run(const std::string& chunk)
{
    lua_State* L = runtime->L();
    ASSERT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
}

std::string Harness::Eval(const std::string& expression)
{
    lua_State* L = runtime->L();
    const int top = lua_gettop(L);
    std::string result;
    // Wrapping the expression in tostring lets any value come back as text. On error, the test
    // fails and the empty string is returned.
    if (0 == luaL_dostring(L, ("return tostring(" + expression + ")").c_str()))
    {
        result = lua_tostring(L, -1);
    }
    else
    {
        ADD_FAILURE() << lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return result;
}

double Harness::Number(const std::string& expression)
{
    // Text that does not start with a number, such as "nil", reads as 0.
    return strtod(Eval(expression).c_str(), nullptr);
}

std::string Join(const Record& record)
{
    std::ostringstream out;
    for (size_t i = 0; i < record.size(); ++i)
    {
        out << (i ? ", " : "") << record[i];
    }
    return out.str();
}

} // namespace KelTest
