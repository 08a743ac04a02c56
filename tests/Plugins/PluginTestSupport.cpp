/*
 * Helpers for the plugin interface tests, in two families. PluginLuaTest owns a Lua state created
 * with its library initialized and the engine log sent to standard output. Run, Eval and Protected
 * execute code in that state and turn Lua errors into test failures or return values. BeginLog and
 * EndLog wrap gtest's stdout capture around that log. PluginGame wraps a GameFolder that gets a
 * main script and copied plugins, and RunPlayer and PreloadLinkedPlugin run or feed a game.
 */
#include "PluginTestSupport.h"

#include "Core/Log.h"

#include <cstdlib>
#include <filesystem>

extern "C" {
#include "lualib.h"
}

namespace KelTest {

PluginLuaTest::PluginLuaTest()
:   L(ZolvinLuaNew(1))
{
    // The sink is set before the library is initialized, so the log goes to standard output, where
    // BeginLog's capture can pick it up.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    ZolvinLibraryInitialize(L);
}

PluginLuaTest::~PluginLuaTest()
{
    // A test that called BeginLog but not EndLog has its capture ended here, before the state is
    // deleted.
    if (fCapturing)
    {
        EndLog();
    }
    ZolvinLuaDelete(L);
}

void PluginLuaTest::Run(const std::string& chunk)
{
    // The pcall runs only if loading succeeded. Either failure leaves one error message on top of
    // the stack, which is reported and then popped.
    if (0 != luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") || 0 != lua_pcall(L, 0, 0, 0))
    {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

std::string PluginLuaTest::Eval(const std::string& expression)
{
    // The stack top is saved so that lua_settop restores it whichever branch runs.
    const int top = lua_gettop(L);
    // The text is spliced into a return statement, so it must be an expression. tostring makes nil
    // read "nil" and numbers read as text.
    const std::string chunk = "return tostring(" + expression + ")";
    std::string result;
    if (0 == luaL_loadstring(L, chunk.c_str()) && 0 == lua_pcall(L, 0, 1, 0))
    {
        result = lua_tostring(L, -1);
    }
    else
    {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return result;
}

int PluginLuaTest::Protected(void (*body)(lua_State*))
{
    // The function pointer is carried as a light userdata upvalue. The captureless lambda converts
    // to a lua_CFunction, which calls it back with the state.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(body));
    lua_pushcclosure(L, [](lua_State* S) -> int {
        reinterpret_cast<void (*)(lua_State*)>(lua_touserdata(S, lua_upvalueindex(1)))(S);
        return 0;
    }, 1);
    // A lua_error raised by body comes back as a status here instead of jumping out of the test.
    const int status = lua_pcall(L, 0, 0, 0);
    // The error text is cleared on every call, so lastError only ever describes the latest one.
    lastError.clear();
    if (status)
    {
        // The error object may not be a string, in which case lua_tostring gives null and the
        // placeholder is used instead.
        lastError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
    }
    return status;
}

void PluginLuaTest::BeginLog()
{
    testing::internal::CaptureStdout();
    fCapturing = true;
}

std::string PluginLuaTest::EndLog()
{
    fCapturing = false;
    // Redirected, the log writes the line breaks inside a message as
    // carriage returns, so that one message stays one line.
    std::string log = testing::internal::GetCapturedStdout();
    // Every carriage return becomes a line break, so "a\rb" reads "a\nb".
    for (char& c : log)
    {
        if ('\r' == c)
        {
            c = '\n';
        }
    }
    return log;
}

// ----------------------------------------------------------------------------

PluginGame::~PluginGame()
{
    // The error_code overload keeps the destructor from throwing. Only plugins/ is removed here;
    // the folder itself is left to GameFolder.
    std::error_code ignored;
    std::filesystem::remove_all(fGame.Path() + "/plugins", ignored);
}

void PluginGame::SetMainInArchive(const std::string& main) const
{
    fGame.WriteArchive({ { "main.lu", main } });
}

void PluginGame::SetMainFile(const std::string& main) const
{
    fGame.Write("main.lua", main);
}

void PluginGame::AddPlugin(const std::string& builtFile, const std::string& name) const
{
    // The name may hold a subfolder, which create_directories on the parent path then creates.
    const std::filesystem::path target = std::filesystem::path(fGame.Path()) / "plugins" / name;
    std::filesystem::path source = builtFile;
    // The sanitized variant is looked up by the built file's name, not by the target name.
    if (const char* sanitized = getenv("KEL_SANITIZED_PLUGINS"))
    {
        // Files that are no built plugin (a broken one) are copied as they are.
        const std::filesystem::path variant = std::filesystem::path(sanitized) / source.filename();
        if (std::filesystem::exists(variant))
        {
            source = variant;
        }
    }
    std::filesystem::create_directories(target.parent_path());
    // overwrite_existing lets a second call with the same name replace the first copy.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
}

Kel::Test::RunResult RunPlayer(const std::string& game, int frames)
{
    return Kel::Test::RunZolvin("--headless --frames " + std::to_string(frames) + " '" + game + "'");
}

void PreloadLinkedPlugin(Kel::Test::HeadlessGame& game, const char* name, lua_CFunction opener)
{
    const std::string module = name;
    // The module name is captured as a std::string, so the hook does not depend on the caller's
    // char pointer.
    game.OnLuaLibrariesOpen([module, opener](lua_State* L) {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        lua_pushcfunction(L, opener);
        // The stack holds package and then preload. Index -2 is preload, so this sets
        // preload[module] = opener, and both tables are popped afterwards.
        lua_setfield(L, -2, module.c_str());
        lua_pop(L, 2);
    });
}

} // namespace KelTest
