// What the platform tests share: a temporary folder tree holding a game
// (the bundle) and the user's data folder (XDG_DATA_HOME points into it
// while the fixture lives), and helpers to read and write real files.
#ifndef KEL_TESTS_PLATFORM_FIXTURE_H
#define KEL_TESTS_PLATFORM_FIXTURE_H

#include "MRuntimeDelegate.h"
#include "platform/linux/LinuxPlatform.h"

#include <memory>
#include <string>

namespace Kel {
class Runtime;
}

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

// A plain-files game in tree.Game() run by the real runtime on the Linux
// platform with a stepped clock. Before the game's chunks run, the global
// table `platformTest` offers what the platform's Lua libraries will wire
// to it: pathForFile(name, directory [, flags]), setSync, getSync,
// getNativeProperty(key), setNativeProperty(key, value), getInfo(key), and
// the directory constants (DocumentsDirectory, TemporaryDirectory,
// CachesDirectory, ResourceDirectory).
class PlatformGame : public Kel::MRuntimeDelegate
{
public:
    explicit PlatformGame(const TempTree& tree);
    ~PlatformGame() override;

    // Loads the game and runs its first frame; false when it did not load.
    bool Start();
    // Runs n more frames.
    long Frames(long n) { return platform.RunLoop(n); }
    // A Lua expression's value as text ("nil" for nil); errors as "error: ...".
    std::string Eval(const std::string& expression);

    void DidInitializeLuaLibraries(Kel::Runtime& runtime) override;

    Kel::LinuxPlatform platform;
    Kel::Runtime* runtime;
};

} // namespace KelTest

#endif
