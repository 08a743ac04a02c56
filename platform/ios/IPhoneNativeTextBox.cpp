/*
 * Gives the multi-line text box its Lua surface. It builds the shared text object as multi-line
 * with font sizes in points, returns the text-box proxy table for both property tables, and adds
 * an isEditable key, handing every other key to the shared text object.
 */
#include "platform/ios/IPhoneNativeTextBox.h"

#include "Native/PlatformDisplayObject.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

IPhoneNativeTextBox::IPhoneNativeTextBox(const Rect& bounds)
:   Super(bounds, true, false),
    fEditable(false)
{
}

IPhoneNativeTextBox::~IPhoneNativeTextBox()
{
}

const LuaProxyVTable& IPhoneNativeTextBox::ProxyVTable() const
{
    return PlatformDisplayObject::GetTextBoxObjectProxyVTable();
}

const LuaProxyVTable& IPhoneNativeTextBox::KindTable() const
{
    return PlatformDisplayObject::GetTextBoxObjectProxyVTable();
}

int IPhoneNativeTextBox::ValueForKey(lua_State* L, const char* key) const
{
    if (key && 0 == std::strcmp(key, "isEditable"))
    {
        lua_pushboolean(L, fEditable);
        return 1;
    }
    return Super::ValueForKey(L, key);
}

bool IPhoneNativeTextBox::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (key && 0 == std::strcmp(key, "isEditable"))
    {
        // Any value counts here: nil and false make the box read-only, and anything else makes it
        // editable.
        fEditable = lua_toboolean(L, valueIndex);
        return true;
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

} // namespace Kel
