// Kel::ListenerNotifier: base of platform objects that report to one Lua
// listener (a function, or a table called through its field named after the
// event). Reports may come from any thread: ScheduleDispatch hands the event
// to the runtime's scheduler, whose lock-free inbox needs no lock, and Lua is
// entered only when the task runs in the next frame on the runtime's thread.
//
// Once the Lua state has closed every operation quietly does nothing: the
// listener is not unreferenced (the state is gone), events are deleted
// instead of queued, and no listener is called.
#ifndef KEL_PLATFORM_LISTENERNOTIFIER_H
#define KEL_PLATFORM_LISTENERNOTIFIER_H

#include "Lua/LuaStateHandle.h"

struct lua_State;

namespace Kel {

class MEvent;

class ListenerNotifier
{
public:
    enum { kNoListener = -2 };

    // A persistent notifier keeps its listener after a call; otherwise the
    // listener is dropped before its first call.
    ListenerNotifier(const LuaStateHandle& handle, bool persistent);

    ListenerNotifier(const ListenerNotifier&) = delete;
    ListenerNotifier& operator=(const ListenerNotifier&) = delete;

    // Runtime's thread only.
    virtual void CallListener(const char* eventName, const MEvent& event);
    // Virtual (unlike a bare base) so that owners may delete any notifier
    // through this class.
    virtual ~ListenerNotifier();

    void SetListener(int stackIndex);
    void CleanupListener();
    bool HasListener() const { return kNoListener != fListener; }
    int GetListener() const { return fListener; }

    // The state while it lives, else null.
    lua_State* GetLuaState() const;
    const LuaStateHandle& GetHandle() const { return fHandle; }

    // Any thread. Takes ownership of the event; it is deleted at once when
    // it cannot be queued. The first form needs a listener; the second calls
    // listenerRef once in place of the notifier's own.
    void ScheduleDispatch(MEvent* event);
    void ScheduleDispatch(MEvent* event, int listenerRef);

    bool IsPersistent() const { return fPersistent; }

private:
    friend class ListenerNotifierTask;

    LuaStateHandle fHandle;
    int fListener;
    bool fPersistent;
};

} // namespace Kel

#endif // KEL_PLATFORM_LISTENERNOTIFIER_H
