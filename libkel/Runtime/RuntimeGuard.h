// The scope around every entry from the platform into engine code (frames,
// events, launch, display start): the platform's BeginRuntime on entry; on
// exit, whichever way the scope is left, the orphaned display objects are
// collected and the platform's EndRuntime is called.
#ifndef KEL_RUNTIME_GUARD_H
#define KEL_RUNTIME_GUARD_H

namespace Kel {

class MPlatform;
class Runtime;

class RuntimeGuard
{
public:
    explicit RuntimeGuard(const Runtime& runtime);
    ~RuntimeGuard();

    RuntimeGuard(const RuntimeGuard&) = delete;
    RuntimeGuard& operator=(const RuntimeGuard&) = delete;

private:
    const Runtime& fRuntime;
    const MPlatform& fPlatform;
};

} // namespace Kel

#endif
