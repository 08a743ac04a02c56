// Kel::PlatformModalInteraction: base of native full-screen UI in front of
// the game (image and video pickers, the full-screen video player). While
// the UI shows, the runtime is suspended unless kDoNotSuspend is set; when
// the UI goes the listener hears "completion" with what the fill routine
// adds, and the runtime resumes.
#ifndef KEL_PLATFORM_PLATFORMMODALINTERACTION_H
#define KEL_PLATFORM_PLATFORMMODALINTERACTION_H

#include "Platform/ListenerNotifier.h"

#include <cstdint>

namespace Kel {

class Runtime;

class PlatformModalInteraction : public ListenerNotifier
{
public:
    enum
    {
        kDoNotSuspend = (int)0x80000000, // keep the game running behind the UI
    };

    // Adds its fields to the event table on top of the stack.
    typedef void (*FillRoutine)(lua_State* L, void* data);

    explicit PlatformModalInteraction(const LuaStateHandle& handle);
    ~PlatformModalInteraction() override;

    virtual void SetProperty(int mask, bool on);
    int GetProperties() const { return fProperties; }
    bool IsProperty(int mask) const { return 0 != (fProperties & mask); }

    // Runtime's thread only.
    void BeginSession(Runtime& runtime);
    void EndSession();
    // The host calls it when the UI went away; always ends the session.
    void DidDismiss(FillRoutine fill, void* data);

    Runtime* GetSuspendedRuntime() const { return fRuntime; }

private:
    Runtime* fRuntime;
    int32_t fProperties;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMMODALINTERACTION_H
