// What the platform tests share: a temporary folder tree holding a game
// (the bundle) and the user's data folder (XDG_DATA_HOME points into it
// while the fixture lives), and helpers to read and write real files.
#ifndef KEL_TESTS_PLATFORM_PLATFORM_FIXTURE_H
#define KEL_TESTS_PLATFORM_PLATFORM_FIXTURE_H

#include <memory>
#include <string>

struct lua_State;

namespace KelTest {

class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return fRoot; }
    // The game's folder and the user data folder, both inside the root.
    std::string Game() const { return fRoot + "/game"; }
    std::string DataHome() const { return fRoot + "/data"; }

    // Writes a file (making its folders); path relative to the root or
    // absolute.
    void Write(const std::string& path, const std::string& contents) const;
    static bool Exists(const std::string& path);
    static bool IsDirectory(const std::string& path);
    static std::string Read(const std::string& path);

private:
    std::string fRoot;
    std::string fSavedDataHome;
    bool fHadDataHome;
};

// Gives the state the global table `platformTest` with what the platform's
// Lua libraries will wire to the platform: pathForFile(name, directory
// [, flags]), setSync, getSync, getNativeProperty(key),
// setNativeProperty(key, value), getInfo(key), and the directory constants
// (DocumentsDirectory, TemporaryDirectory, CachesDirectory,
// ResourceDirectory). The platform tests run their games in tree.Game() on
// a headless game that calls it once the engine's Lua libraries are open.
void InstallPlatformTest(lua_State* L);

// The log's report lines as a game developer reads them: each from its
// "ERROR: " or "WARNING: " on, without the program's name before it or the
// script position after it ("ERROR: system.getPreference() - ..."), each
// ending in a newline. Other lines are left out.
std::string Reports(const std::string& log);

} // namespace KelTest

#endif
