// Kel::IPhoneNativeViewWrapper: a native display object over a view that a
// plugin draws (ZolvinPushNativeObject): the plugin's drawing callback fills
// the view's picture, and its two property callbacks answer keys before the
// common native keys. The plugin's release callback runs when the object
// goes.
#ifndef KEL_PLATFORM_IOS_IPHONENATIVEVIEWWRAPPER_H
#define KEL_PLATFORM_IOS_IPHONENATIVEVIEWWRAPPER_H

#include "platform/ios/IPhoneNativeDisplayObject.h"

#include "ZolvinPlugin.h"

namespace Kel {

class IPhoneNativeViewWrapper : public IPhoneNativeDisplayObject
{
public:
    typedef IPhoneNativeDisplayObject Super;

    // Copies the record (as much of it as its size says).
    IPhoneNativeViewWrapper(const Rect& bounds, const ZolvinNativeObject& object);
    ~IPhoneNativeViewWrapper() override;

    bool Initialize() override;
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

private:
    ZolvinNativeObject fObject;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVEVIEWWRAPPER_H
