// What the runtime tests share: games written to a temporary folder, a
// platform with a clock the test moves by hand, a delegate that records the
// launch steps, and a Lua function `record` through which scripts add to
// the same record.
#ifndef KEL_TESTS_RUNTIME_FIXTURE_H
#define KEL_TESTS_RUNTIME_FIXTURE_H

#include "LinuxPlatform.h"
#include "MRuntimeDelegate.h"
#include "Runtime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KelTest {

// A folder under the system's temporary directory, deleted with its files.
class TempGame
{
public:
    TempGame();
    ~TempGame();
    TempGame(const TempGame&) = delete;
    TempGame& operator=(const TempGame&) = delete;

    void Write(const std::string& name, const std::string& contents) const;
    // A resource archive holding the given files (name -> bytes).
    void WriteArchive(const std::map<std::string, std::string>& files) const;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// Steps of the launch and of the runtime's life, in the order they came.
using Record = std::vector<std::string>;

// Adds the global function record(text) to the state; it appends the text
// to the record.
void InstallRecorder(lua_State* L, Record& record);

class RecordingDelegate : public Kel::MRuntimeDelegate
{
public:
    explicit RecordingDelegate(Record& record) : fRecord(record) {}

    void DidInitializeLuaLibraries(Kel::Runtime& runtime) override;
    void WillLoadMain(Kel::Runtime&) override { fRecord.push_back("WillLoadMain"); }
    void DidLoadMain(Kel::Runtime&) override { fRecord.push_back("DidLoadMain"); }
    void WillLoadConfig(Kel::Runtime&, lua_State*) override { fRecord.push_back("WillLoadConfig"); }
    void DidLoadConfig(Kel::Runtime&, lua_State*) override { fRecord.push_back("DidLoadConfig"); }
    void DidInitializeDisplay(Kel::Runtime&, lua_State*) override { fRecord.push_back("DidInitializeDisplay"); }
    void WillSuspend(Kel::Runtime&) override { fRecord.push_back("WillSuspend"); }
    void DidSuspend(Kel::Runtime&) override { fRecord.push_back("DidSuspend"); }
    void WillResume(Kel::Runtime&) override { fRecord.push_back("WillResume"); }
    void DidResume(Kel::Runtime&) override { fRecord.push_back("DidResume"); }
    void WillDestroy(Kel::Runtime&) override { fRecord.push_back("WillDestroy"); }

private:
    Record& fRecord;
};

// The Linux platform on a clock that moves only when the test or the run
// loop moves it. SetClock may also move it backwards.
class TestPlatform : public Kel::LinuxPlatform
{
public:
    explicit TestPlatform(const std::string& folder)
    :   Kel::LinuxPlatform(folder.c_str(), kSteppedClock) {}

    uint64_t GetAbsoluteTime() const override;
    void SetClock(uint64_t units) { fOverride = true; fNow = units; }

private:
    bool fOverride = false;
    uint64_t fNow = 0;
};

// A runtime over a TestPlatform running a plain-files game, with a
// recording delegate.
struct Harness
{
    explicit Harness(const TempGame& game);
    ~Harness();

    // LoadApplication with the given parameters; its result.
    int Load(const Kel::Runtime::LoadParameters& parameters = Kel::Runtime::LoadParameters());
    // Load, then begin the run loop (the first frame runs).
    void Start();
    // Runs n further timer ticks on the stepped clock.
    long Tick(long n) { return platform.RunLoop(n); }

    // Runs a chunk in the game's state; fails the test on a Lua error.
    void Run(const std::string& chunk);
    // The value of a Lua expression as text ("nil" for nil).
    std::string Eval(const std::string& expression);
    double Number(const std::string& expression);

    Record record;
    RecordingDelegate delegate{record};
    TestPlatform platform;
    Kel::Runtime* runtime;
};

// Joins the record with ", " for readable failure messages.
std::string Join(const Record& record);

} // namespace KelTest

#endif
