#include "platform/ios/IPhoneHostedPlatform.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/kit/KitFileManager.h"

extern "C" {
#include "lua.h"
}

#include <cstring>

namespace Kel {

IPhoneHostedPlatform::IPhoneHostedPlatform(IPhoneHostView* view, const char* bundlePath)
:   Super(view, bundlePath),
    fDevice(GetAllocator(), view),
    fBadgeNumber(0),
    fSupportsShakeToEdit(true),
    fNetworkActivityIndicatorVisible(false)
{
}

IPhoneHostedPlatform::~IPhoneHostedPlatform() = default;

MPlatformDevice& IPhoneHostedPlatform::GetDevice() const
{
    return fDevice;
}

std::string IPhoneHostedPlatform::GetPhotoLibraryFolder() const
{
    return KitFileManager::HomeDirectory(GetBundle()) + "/Media/DCIM";
}

bool IPhoneHostedPlatform::SaveImageToPhotoLibrary(const char*) const
{
    return false; // no photo library, and no encoder for it here
}

bool IPhoneHostedPlatform::SaveBitmap(PlatformBitmap*, const char*, float) const
{
    return false;
}

bool IPhoneHostedPlatform::AddBitmapToPhotoLibrary(PlatformBitmap*) const
{
    return false;
}

int IPhoneHostedPlatform::GetTopStatusBarContentHeightInPixels() const
{
    // A desktop window has no status bar over its content.
    return 0;
}

float IPhoneHostedPlatform::GetStandardFontSize() const
{
    return 17.0f * GetContentScaleFactor(); // the label font's size
}

void IPhoneHostedPlatform::SetNativeProperty(lua_State* L, const char* key, int valueIndex) const
{
    if (!L || !key)
    {
        return;
    }
    if (0 == strcmp(key, "applicationIconBadgeNumber"))
    {
        fBadgeNumber = (int)lua_tointeger(L, valueIndex);
    }
    else if (0 == strcmp(key, "applicationSupportsShakeToEdit"))
    {
        fSupportsShakeToEdit = lua_toboolean(L, valueIndex);
    }
    else if (0 == strcmp(key, "networkActivityIndicatorVisible"))
    {
        fNetworkActivityIndicatorVisible = lua_toboolean(L, valueIndex);
    }
}

int IPhoneHostedPlatform::GetNativeProperty(lua_State* L, const char* key) const
{
    if (!L || !key)
    {
        return 0;
    }
    if (0 == strcmp(key, "applicationIconBadgeNumber"))
    {
        lua_pushinteger(L, fBadgeNumber);
    }
    else if (0 == strcmp(key, "applicationSupportsShakeToEdit"))
    {
        lua_pushboolean(L, fSupportsShakeToEdit);
    }
    else if (0 == strcmp(key, "networkActivityIndicatorVisible"))
    {
        lua_pushboolean(L, fNetworkActivityIndicatorVisible);
    }
    else
    {
        return 0;
    }
    return 1;
}

int IPhoneHostedPlatform::PushSystemInfo(lua_State* L, const char* key) const
{
    if (!L)
    {
        return 0;
    }
    if (!key)
    {
        lua_pushnil(L);
        return 1;
    }
    if (0 == strcmp(key, "appName"))
    {
        lua_pushstring(L, GetBundle().InfoString("CFBundleDisplayName").c_str());
    }
    else if (0 == strcmp(key, "appVersionString"))
    {
        lua_pushstring(L, GetBundle().InfoString("CFBundleVersion").c_str());
    }
    else if (0 == strcmp(key, "darkMode"))
    {
        lua_pushboolean(L, GetView() && GetView()->IsDarkMode());
    }
    else if (0 == strcmp(key, "reduceMotion") || 0 == strcmp(key, "reduceTransparency")
             || 0 == strcmp(key, "differentiateWithoutColor"))
    {
        lua_pushboolean(L, 0); // no accessibility settings to read here
    }
    else
    {
        return Super::PushSystemInfo(L, key);
    }
    return 1;
}

} // namespace Kel
