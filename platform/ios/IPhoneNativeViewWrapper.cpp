#include "platform/ios/IPhoneNativeViewWrapper.h"

#include "platform/ios/kit/KitOverlay.h"

#include "Lua/Lua.h"

#include <algorithm>
#include <cstring>

namespace Kel {

IPhoneNativeViewWrapper::IPhoneNativeViewWrapper(const Rect& bounds, const ZolvinNativeObject& object)
:   Super(bounds),
    fObject()
{
    // A record from an older plugin stops early: its missing callbacks stay
    // null.
    std::memset(&fObject, 0, sizeof(fObject));
    std::memcpy(&fObject, &object, std::min(object.size, sizeof(fObject)));
    fObject.size = sizeof(fObject);
}

IPhoneNativeViewWrapper::~IPhoneNativeViewWrapper()
{
    if (fObject.release)
    {
        fObject.release(fObject.userData);
    }
}

bool IPhoneNativeViewWrapper::Initialize()
{
    KitOverlay* view = MakeView();
    if (view && fObject.draw)
    {
        auto draw = fObject.draw;
        void* userData = fObject.userData;
        view->SetContentDrawer([draw, userData](uint8_t* rgba, int width, int height, int stride) {
            return 0 != draw(userData, rgba, width, height, stride);
        });
    }
    return nullptr != view;
}

int IPhoneNativeViewWrapper::ValueForKey(lua_State* L, const char* key) const
{
    if (fObject.valueForKey && key)
    {
        // Lua takes the count as the values on top: only what the plugin
        // really pushed is answered. A count of 0 or less leaves the key
        // to the engine, without what the plugin left.
        const int top = lua_gettop(L);
        const int reported = fObject.valueForKey(fObject.userData, L, key);
        const int kept = reported > 0 ? Lua::KeepReported(L, top, reported) : 0;
        if (kept > 0)
        {
            return kept;
        }
        lua_settop(L, top);
    }
    return Super::ValueForKey(L, key);
}

bool IPhoneNativeViewWrapper::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (fObject.setValueForKey && key && fObject.setValueForKey(fObject.userData, L, key, valueIndex))
    {
        return true;
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

} // namespace Kel
