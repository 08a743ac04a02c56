// Kel::IPhoneNativeAlerts: the platform's native alerts, shown one at a
// time through the kit's presenter. An alert's handle is a number that is
// never used again, so a finished alert's handle cancels nothing (a handle
// that was an address could cancel a later alert made at the same place).
//
// A button press reports its index, not cancelled; a cancel reports the
// index given, cancelled, on the next turn of the run loop (after the Lua
// call that cancelled). Either way the alert is off the screen before its
// listener runs, so the listener can show the next one.
#ifndef KEL_PLATFORM_IOS_IPHONENATIVEALERTS_H
#define KEL_PLATFORM_IOS_IPHONENATIVEALERTS_H

#include <cstdint>
#include <memory>

namespace Kel {

class IPhoneHostView;
class KitModalLayer;
class LuaResource;

class IPhoneNativeAlerts
{
public:
    IPhoneNativeAlerts() = default;
    ~IPhoneNativeAlerts();
    IPhoneNativeAlerts(const IPhoneNativeAlerts&) = delete;
    IPhoneNativeAlerts& operator=(const IPhoneNativeAlerts&) = delete;

    // Takes the listener. Null (listener deleted) without a view or while
    // the presenter shows something.
    void* Show(IPhoneHostView* view, const char* title, const char* message, const char** labels,
               unsigned count, LuaResource* listener);
    void Cancel(void* handle, int index);

private:
    void Finished(uint64_t id, int index);

    uint64_t fNextId = 1;
    uint64_t fShownId = 0;
    KitModalLayer* fShown = nullptr;
    std::shared_ptr<LuaResource> fListener;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVEALERTS_H
