// Kel::IPhoneNativeTextField: native.newTextField's single-line text field
// with a rounded border, editable from the start, its font sizes in content
// units. Beyond the shared text keys it answers isSecure (bullets, no
// copying out), inputType (with "no-emoji", which refuses any change that
// inserts a symbol of category So, for good), autocorrectionType,
// spellCheckingType, clearButtonMode, margin and hasBackground (which also
// takes the border away or back).
#ifndef KEL_PLATFORM_IOS_IPHONENATIVETEXTFIELD_H
#define KEL_PLATFORM_IOS_IPHONENATIVETEXTFIELD_H

#include "platform/ios/IPhoneNativeTextObject.h"

namespace Kel {

class IPhoneNativeTextField : public IPhoneNativeTextObject
{
public:
    typedef IPhoneNativeTextObject Super;

    explicit IPhoneNativeTextField(const Rect& bounds);
    ~IPhoneNativeTextField() override;

    const LuaProxyVTable& ProxyVTable() const override;
    const LuaProxyVTable& KindTable() const override;
    bool Initialize() override;
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

    bool ShouldRejectChange(const std::string& replacement) const override { return ShouldRejectEmoji(replacement); }
    // With the no-emoji flag set: whether the text holds a symbol of
    // category So. False without the flag.
    bool ShouldRejectEmoji(const std::string& replacement) const;

private:
    bool fNoEmoji;
    int fKeyboardType;
    int fAutocapitalization;
    int fAutocorrection;
    int fSpellChecking;
    int fClearButtonMode;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVETEXTFIELD_H
