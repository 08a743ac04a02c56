// Kel::PlatformWebPopup: the platform's one full-screen or framed browser.
// Not a display object: the platform owns it and makes it on first use.
// Its callback decides which URLs load; while the callback runs, the native
// library refuses to show or cancel the popup.
#ifndef KEL_NATIVE_PLATFORMWEBPOPUP_H
#define KEL_NATIVE_PLATFORMWEBPOPUP_H

#include "Core/Rect.h"

struct lua_State;

namespace Kel {

class Display;
class LuaResource;
class MPlatform;

class PlatformWebPopup
{
public:
    PlatformWebPopup();
    PlatformWebPopup(const PlatformWebPopup&) = delete;
    PlatformWebPopup& operator=(const PlatformWebPopup&) = delete;

    virtual int ValueForKey(lua_State* L, const char* key) const = 0;
    virtual bool SetValueForKey(lua_State* L, const char* key, int valueIndex) = 0;
    virtual ~PlatformWebPopup();
    virtual void SetStageBounds(const Rect& bounds);
    virtual Rect GetStageBounds() const;
    virtual void Show(const MPlatform& platform, const char* url) = 0;
    // True when a popup was open.
    virtual bool Close() = 0;
    virtual void ReservedA() = 0;
    virtual void ReservedB(void* argument) = 0;
    virtual void Preinitialize(const Display& display);

    // Takes ownership; null removes the callback.
    void SetCallback(LuaResource* callback);
    LuaResource* GetCallback() const { return fCallback; }
    bool IsInCallback() const { return 0 != fInCallback; }

    void GetScreenBounds(const Display& display, Rect& outBounds) const;

    // True without a callback; otherwise whether the callback returned a
    // true value for the "urlRequest" (a failed call lets the URL load).
    bool ShouldLoadUrl(const char* url);
    // False without a callback; otherwise what the callback returned for
    // the error event (false when the call failed).
    bool DidFailLoadUrl(const char* url, const char* errorMessage, int errorCode);

private:
    LuaResource* fCallback;
    unsigned char fInCallback;
    float fContentToScreenSx;
    float fContentToScreenSy;
    Rect fStageBounds;
};

} // namespace Kel

#endif // KEL_NATIVE_PLATFORMWEBPOPUP_H
