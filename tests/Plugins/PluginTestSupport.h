// What the plugin interface's tests share: a bare Lua state with the class
// modules, the engine log captured as text, and games with a plugins folder
// run through the zolvin player.
#ifndef KEL_TESTS_PLUGINS_PLUGIN_TEST_SUPPORT_H
#define KEL_TESTS_PLUGINS_PLUGIN_TEST_SUPPORT_H

#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"
#include "ZolvinPlugin.h"

#include <gtest/gtest.h>

#include <string>

namespace KelTest {

// A plain Lua state (standard libraries and the library class modules, no
// runtime), and the engine log while a test runs.
class PluginLuaTest : public ::testing::Test
{
protected:
    PluginLuaTest();
    ~PluginLuaTest() override;

    // Runs a chunk; fails the test on a Lua error.
    void Run(const std::string& chunk);
    // The value of a Lua expression as text ("nil" for nil).
    std::string Eval(const std::string& expression);
    // Calls body inside a protected call (as a library function runs); its
    // status, with the error text in lastError.
    int Protected(void (*body)(lua_State*));

    // The engine log between the two calls, line breaks restored.
    void BeginLog();
    std::string EndLog();

    lua_State* L;
    std::string lastError;

private:
    bool fCapturing = false;
};

// A bundle (resource archive holding main.lu) or a plain game folder, with a
// plugins folder.
class PluginGame
{
public:
    PluginGame() = default;
    ~PluginGame();
    PluginGame(const PluginGame&) = delete;
    PluginGame& operator=(const PluginGame&) = delete;

    void SetMainInArchive(const std::string& main) const;
    void SetMainFile(const std::string& main) const;
    // Copies a built plugin into plugins/ under the given file name (which
    // may hold a subfolder). When KEL_SANITIZED_PLUGINS names a folder, the
    // plugin of the same file name built there with the address and
    // undefined-behaviour sanitizers is copied instead, where there is one.
    void AddPlugin(const std::string& builtFile, const std::string& name) const;
    const std::string& Path() const { return fGame.Path(); }
    const Kel::Test::GameFolder& Folder() const { return fGame; }

private:
    Kel::Test::GameFolder fGame;
};

// Runs the zolvin player on the game, headless, for the frames given;
// standard output and error together.
Kel::Test::RunResult RunPlayer(const std::string& game, int frames);

// Lets the game's require find a plugin linked into the test program by
// its module name, as the player finds it among its exported symbols.
void PreloadLinkedPlugin(Kel::Test::HeadlessGame& game, const char* name, lua_CFunction opener);

// Whether the player's output holds the text.
inline bool Has(const std::string& output, const std::string& text)
{
    return std::string::npos != output.find(text);
}

} // namespace KelTest

#endif
