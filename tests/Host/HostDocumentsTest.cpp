// What a game saves in its Documents folder is there on the next launch:
// the game writes a file with io, the application is torn down, and a
// second launch of the same game reads it back.
#include "HostFixture.h"

#include "Core/String.h"
#include "PlatformInterface/MPlatform.h"
#include "platform/ios/ZolvinView.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cstdlib>

using namespace KelTest;

namespace {

// documentsPath(name): the platform's path for the name in Documents.
int DocumentsPath(lua_State* L)
{
    const Kel::Runtime* runtime = (const Kel::Runtime*)lua_touserdata(L, lua_upvalueindex(1));
    Kel::String path(runtime->GetPlatform().GetAllocator());
    runtime->GetPlatform().PathForFile(luaL_checkstring(L, 1), Kel::MPlatform::kDocumentsDir, 0, path);
    lua_pushstring(L, path.GetString());
    return 1;
}

class DocumentsTest : public HostTest
{
protected:
    void SetUp() override
    {
        const char* saved = getenv("XDG_DATA_HOME");
        fHadDataHome = nullptr != saved;
        fSavedDataHome = saved ? saved : "";
        setenv("XDG_DATA_HOME", fData.Path().c_str(), 1);
        fGame.Write("main.lua", "FRAMES = 0\n"
                                "Runtime:addEventListener( 'enterFrame', function() FRAMES = FRAMES + 1 end )\n");
    }
    void TearDown() override
    {
        HostTest::TearDown();
        if (fHadDataHome)
        {
            setenv("XDG_DATA_HOME", fSavedDataHome.c_str(), 1);
        }
        else
        {
            unsetenv("XDG_DATA_HOME");
        }
    }

    // Runs Lua in the launched game; its result as text, or the error.
    std::string Run(const std::string& chunk)
    {
        Kel::Runtime* runtime = fView->GetRuntime();
        lua_State* L = runtime->L();
        lua_pushlightuserdata(L, runtime);
        lua_pushcclosure(L, DocumentsPath, 1);
        lua_setglobal(L, "documentsPath");
        const int top = lua_gettop(L);
        if (0 != luaL_dostring(L, chunk.c_str()))
        {
            const std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, top);
            return error;
        }
        const std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_settop(L, top);
        return result;
    }

    GameFolder fData; // the user's data folder for every launch
    GameFolder fGame;
    bool fHadDataHome = false;
    std::string fSavedDataHome;
};

} // anonymous namespace

TEST_F(DocumentsTest, AFileSavedInDocumentsIsReadBackAfterARestart)
{
    Launch(fGame.Path());
    RunFor(0.2);
    EXPECT_EQ("saved", Run("local f = assert( io.open( documentsPath( 'save.txt' ), 'w' ) )\n"
                           "f:write( 'level 7\\nscore 1200' )\n"
                           "f:close()\n"
                           "return 'saved'\n"));
    const std::string path = Run("return documentsPath( 'save.txt' )");
    EXPECT_EQ(0u, path.find(fData.Path() + "/zolvin/")) << path;
    Shutdown();

    Launch(fGame.Path());
    RunFor(0.2);
    EXPECT_EQ(path, Run("return documentsPath( 'save.txt' )")) << "the same home on every launch";
    EXPECT_EQ("level 7\nscore 1200", Run("local f = assert( io.open( documentsPath( 'save.txt' ), 'r' ) )\n"
                                         "local text = f:read( '*a' )\n"
                                         "f:close()\n"
                                         "return text\n"));
    EXPECT_EQ("", ReadFile(fGame.Path() + "/save.txt")) << "the game's folder is never written";
}
