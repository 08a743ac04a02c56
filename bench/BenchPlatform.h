// Kel::Bench::BenchPlatform: just enough platform for a runtime that loads a
// plain-files game without a surface: no timer, no alerts, the game in a
// temporary folder; fonts and text bitmaps come from the Apple-common layer.
#ifndef KEL_BENCH_BENCH_PLATFORM_H
#define KEL_BENCH_BENCH_PLATFORM_H

#include "platform/ios/IPhoneAppPlatform.h"
#include "Core/String.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Kel {
namespace Bench {

class BenchPlatform : public Kel::IPhoneAppPlatform
{
public:
    BenchPlatform() : Kel::IPhoneAppPlatform(nullptr, MakeFolder().c_str()), fFolder(GetBundle().BundlePath()) {}

    static std::string MakeFolder()
    {
        char path[] = "/tmp/kel-bench-XXXXXX";
        return mkdtemp(path) ? path : "/tmp";
    }
    ~BenchPlatform() override { rmdir(fFolder.c_str()); }

    Kel_Allocator* GetAllocator() const override { return nullptr; }
    Kel::PlatformTimer* CreateTimerWithCallback(Kel::MCallback&) const override { return nullptr; }
    void RaiseError(int, const char*) const override {}
    void PathForFile(const char* filename, int baseDir, unsigned flags, Kel::String& result) const override
    {
        std::string path = fFolder;
        if (filename)
        {
            path += "/";
            path += filename;
        }
        bool exists = (0 == access(path.c_str(), F_OK));
        result.Set((baseDir == kResourceDir || baseDir == kSystemResourceDir) && (!(flags & kTestFileExists) || exists)
                   ? path.c_str() : nullptr);
    }
    void BeginRuntime(const Kel::Runtime&) const override {}
    void EndRuntime(const Kel::Runtime&) const override {}
    void Suspend() const override {}
    void Resume() const override {}
    void RuntimeErrorNotification(const char*, const char*, const char*) const override {}
    uint64_t GetAbsoluteTime() const override { return 0; }

private:
    std::string fFolder;
};


} // namespace Bench
} // namespace Kel

#endif
