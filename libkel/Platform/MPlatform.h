// The engine's view of its host platform. The runtime, the Lua context and
// the libraries reach the operating system only through this interface.
//
// Only the operations the runtime and the Lua host use so far are declared
// here; the platform services add theirs (devices, surfaces, fonts, bitmaps)
// when they arrive.
#ifndef KEL_MPLATFORM_H
#define KEL_MPLATFORM_H

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class MCallback;
class PlatformTimer;
class Runtime;
class String;

class MPlatform
{
public:
    // Base directories of PathForFile; the values are the system library's
    // directory constants.
    enum Directory
    {
        kResourceDir = 0,
        kDocumentsDir = 1,
        kTmpDir = 2,
        kSystemResourceDir = 3,
        kCachesDir = 7,
        kSystemCachesDir = 8,
        kPluginsDir = 9,
        kVirtualTexturesDir = 10,
        kApplicationSupportDir = 11,
    };

    // Flags of PathForFile.
    enum
    {
        kTestFileExists = 0x2, // answer an empty path unless the file exists
    };

    virtual ~MPlatform() = default;

    // The process-wide allocator handle; the runtime takes it once.
    virtual Kel_Allocator* GetAllocator() const = 0;

    // A new timer that calls the callback at every tick once started; the
    // caller owns it. Null when the platform has no timer.
    virtual PlatformTimer* CreateTimerWithCallback(MCallback& callback) const = 0;

    // A fatal set-up problem (code 0, no message: the runtime could not make
    // its Lua context or timer).
    virtual void RaiseError(int code, const char* message) const = 0;

    // Sets result to the full path of filename in the base directory, or to
    // the directory itself for a null filename; empties it when there is no
    // such directory or, with kTestFileExists, no such file.
    virtual void PathForFile(const char* filename, int baseDir, unsigned flags, String& result) const = 0;

    // Bracket every entry from the platform into engine code.
    virtual void BeginRuntime(const Runtime& runtime) const = 0;
    virtual void EndRuntime(const Runtime& runtime) const = 0;

    // Platform work when the runtime suspends or resumes.
    virtual void Suspend() const = 0;
    virtual void Resume() const = 0;

    // The alert shown for a Lua error (unless a custom handler is installed).
    virtual void RuntimeErrorNotification(const char* label, const char* message, const char* stackTrace) const = 0;

    // The clock the runtime measures game time with, in the units of
    // Kel_GetAbsoluteTime. A platform may answer a stepped clock instead of
    // the wall clock so that game time is reproducible.
    virtual uint64_t GetAbsoluteTime() const = 0;
};

} // namespace Kel

#endif
