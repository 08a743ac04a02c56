/*
 * Implements the web popup's shared state: an owned Lua callback, the stage rectangle and the
 * content-to-screen factors. ShouldLoadUrl and DidFailLoadUrl turn a URL request or a load error
 * into an event. They run the callback through AskCallback and read its one result as a boolean,
 * each with its own answer when there is no callback or the call fails. Screen bounds reuse
 * PlatformDisplayObject's offset-then-scale math with the factors that Preinitialize stores.
 */
#include "Native/PlatformWebPopup.h"

#include "Display/Scene/Display.h"
#include "Events/UrlRequestEvent.h"
#include "Runtime/LuaResource.h"
#include "Native/PlatformDisplayObject.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

PlatformWebPopup::PlatformWebPopup()
:   fCallback(nullptr),
    fInCallback(0),
    fContentToScreenSx(1.0f),
    fContentToScreenSy(1.0f),
    fStageBounds()
{
}

PlatformWebPopup::~PlatformWebPopup()
{
    delete fCallback;
}

void PlatformWebPopup::SetStageBounds(const Rect& bounds)
{
    fStageBounds = bounds;
}

Rect PlatformWebPopup::GetStageBounds() const
{
    return fStageBounds;
}

void PlatformWebPopup::Preinitialize(const Display& display)
{
    const float sx = display.GetContentScaleX();
    const float sy = display.GetContentScaleY();
    fContentToScreenSx = sx > 0.0f ? 1.0f / sx : 1.0f;
    fContentToScreenSy = sy > 0.0f ? 1.0f / sy : 1.0f;
}

void PlatformWebPopup::SetCallback(LuaResource* callback)
{
    // The identity check keeps a repeat call with the same callback from deleting the object it is
    // about to keep.
    if (callback != fCallback)
    {
        delete fCallback;
        fCallback = callback;
    }
}

void PlatformWebPopup::GetScreenBounds(const Display& display, Rect& outBounds) const
{
    outBounds = GetStageBounds();
    PlatformDisplayObject::CalculateScreenBounds(display, outBounds, fContentToScreenSx, fContentToScreenSy);
}

// Runs the callback with one result; the Lua truth of that result, or
// whenFailed when the call failed.
static bool AskCallback(const LuaResource& callback, const UrlRequestEvent& event, bool whenFailed)
{
    lua_State* L = callback.GetLuaState();
    if (!L)
    {
        return whenFailed;
    }
    // The stack top is saved and restored, so the callback's result and anything a failed call
    // left behind are dropped.
    const int top = lua_gettop(L);
    bool result = whenFailed;
    if (0 == callback.DispatchEventWithResults(event, 1))
    {
        // A call that succeeded but left no value counts as false, not as whenFailed.
        result = lua_gettop(L) > top && lua_toboolean(L, -1);
    }
    lua_settop(L, top);
    return result;
}

bool PlatformWebPopup::ShouldLoadUrl(const char* url)
{
    if (!fCallback)
    {
        return true;
    }
    // The flag is raised only around the URL-request callback, not around the error callback.
    fInCallback = 1;
    const bool result = AskCallback(*fCallback, UrlRequestEvent(url, -1), true);
    fInCallback = 0;
    return result;
}

bool PlatformWebPopup::DidFailLoadUrl(const char* url, const char* errorMessage, int errorCode)
{
    if (!fCallback)
    {
        return false;
    }
    return AskCallback(*fCallback, UrlRequestEvent(url, errorMessage, errorCode), false);
}

} // namespace Kel
