// Kel::IPhoneNativeTextBox: native.newTextBox's multi-line text box,
// read-only until isEditable is set, its font sizes in points. Its
// placeholder shows while the text is empty and it is not being edited.
#ifndef KEL_PLATFORM_IOS_IPHONENATIVETEXTBOX_H
#define KEL_PLATFORM_IOS_IPHONENATIVETEXTBOX_H

#include "platform/ios/IPhoneNativeTextObject.h"

namespace Kel {

class IPhoneNativeTextBox : public IPhoneNativeTextObject
{
public:
    typedef IPhoneNativeTextObject Super;

    explicit IPhoneNativeTextBox(const Rect& bounds);
    ~IPhoneNativeTextBox() override;

    const LuaProxyVTable& ProxyVTable() const override;
    const LuaProxyVTable& KindTable() const override;
    bool IsEditable() const override { return fEditable; }
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

private:
    bool fEditable;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVETEXTBOX_H
