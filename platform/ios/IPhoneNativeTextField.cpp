/*
 * Gives the single-line text field its Lua keys and its input filter on top of the shared text
 * object, which is built single-line with font sizes in content units. Keyboard type,
 * autocorrection, spell checking and clear button are kept as small integers, with 0 for the
 * default, and are read back as names from the tables here. Some keys reach the editor and redraw
 * through ContentChanged, while the others are only stored. When no-emoji is set, the host's
 * ShouldRejectChange runs each replacement through an ICU pattern for symbols of category So.
 */
#include "platform/ios/IPhoneNativeTextField.h"

#include "platform/ios/kit/KitOverlay.h"

#include "Native/PlatformDisplayObject.h"

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <cstring>
#include <mutex>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// Keyboard types by number, as the getter names them.
const char* const kKeyboardNames[] = {
    "default", "UIKeyboardTypeASCIICapable", "UIKeyboardTypeNumbersAndPunctuation", "url", "number", "phone",
    "UIKeyboardTypeNamePhonePad", "email", "decimal", "UIKeyboardTypeTwitter", "UIKeyboardTypeWebSearch",
};

// The search starts at index 1, so "default" and any unknown name both give 0, the default
// keyboard, while "email" gives 7.
int KeyboardTypeOfName(const char* name)
{
    for (int i = 1; i < (int)(sizeof(kKeyboardNames) / sizeof(kKeyboardNames[0])); ++i)
    {
        if (0 == std::strcmp(name, kKeyboardNames[i]))
        {
            return i;
        }
    }
    return 0;
}

// A name of the list (from value 1) or 0.
int IndexOfName(lua_State* L, int index, const char* const* names, int count)
{
    if (LUA_TSTRING != lua_type(L, index))
    {
        return 0;
    }
    const char* name = lua_tostring(L, index);
    for (int i = 0; i < count; ++i)
    {
        if (0 == std::strcmp(name, names[i]))
        {
            return i + 1;
        }
    }
    return 0;
}

// Entries are stored as their position plus one, which leaves 0 for the default or never value
// that the getter names separately.
const char* const kAutocorrection[] = { "UITextAutocorrectionTypeNo", "UITextAutocorrectionTypeYes" };
const char* const kSpellChecking[] = { "UITextSpellCheckingTypeNo", "UITextSpellCheckingTypeYes" };
const char* const kClearButton[] = { "UITextClearButtonModeWhileEditing", "UITextClearButtonModeUnlessEditing",
                                     "UITextClearButtonModeAlways" };

// "\p{So}", made once for the process; null when ICU cannot make it.
URegularExpression* SymbolPattern()
{
    // std::call_once builds the pattern on the first call only. A failed compile is therefore
    // remembered too, and every later call sees null.
    static URegularExpression* sPattern = nullptr;
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        UErrorCode status = U_ZERO_ERROR;
        URegularExpression* pattern = uregex_openC("\\p{So}", 0, nullptr, &status);
        sPattern = U_SUCCESS(status) ? pattern : nullptr;
    });
    return sPattern;
}

} // namespace

// A new field starts with no filter, the default keyboard and 0 for autocorrection, spell checking
// and clear button, the same state an unknown input type leaves.
IPhoneNativeTextField::IPhoneNativeTextField(const Rect& bounds)
:   Super(bounds, false, true),
    fNoEmoji(false),
    fKeyboardType(0),
    fAutocapitalization(2),
    fAutocorrection(0),
    fSpellChecking(0),
    fClearButtonMode(0)
{
}

IPhoneNativeTextField::~IPhoneNativeTextField()
{
}

const LuaProxyVTable& IPhoneNativeTextField::ProxyVTable() const
{
    return PlatformDisplayObject::GetTextFieldObjectProxyVTable();
}

const LuaProxyVTable& IPhoneNativeTextField::KindTable() const
{
    return PlatformDisplayObject::GetTextFieldObjectProxyVTable();
}

bool IPhoneNativeTextField::Initialize()
{
    if (!Super::Initialize())
    {
        return false;
    }
    // Fields start with their border, and the redraw makes it show in the first picture.
    Editor().SetBorder(true);
    ContentChanged();
    return true;
}

bool IPhoneNativeTextField::ShouldRejectEmoji(const std::string& replacement) const
{
    if (!fNoEmoji)
    {
        return false;
    }
    URegularExpression* pattern = SymbolPattern();
    if (!pattern)
    {
        return false;
    }
    // Invalid UTF-8 becomes U+FFFD (no symbol) on the way to UTF-16.
    const std::u32string points = KitTextEditor::Decode(replacement);
    // ICU wants UTF-16, so code points above U+FFFF become surrogate pairs. For example, U+1F600
    // is 0xF600 after the subtraction and gives 0xD83D then 0xDE00.
    std::u16string text;
    for (char32_t c : points)
    {
        if (c >= 0x10000)
        {
            c -= 0x10000;
            text.push_back((char16_t)(0xD800 + (c >> 10)));
            text.push_back((char16_t)(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            text.push_back((char16_t)c);
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(pattern, (const UChar*)text.data(), (int32_t)text.size(), &status);
    // An error from setting the text counts as no match, so a failing search lets the change
    // through.
    const bool found = U_SUCCESS(status) && uregex_find(pattern, 0, &status) && U_SUCCESS(status);
    uregex_reset(pattern, 0, &status);
    return found;
}

int IPhoneNativeTextField::ValueForKey(lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    if (0 == std::strcmp(key, "isSecure"))
    {
        lua_pushboolean(L, Editor().IsSecure());
        return 1;
    }
    if (0 == std::strcmp(key, "inputType"))
    {
        const int type = fKeyboardType;
        // The no-emoji flag wins over the stored keyboard, and a stored type outside 0 to 10 reads
        // back as "default".
        lua_pushstring(L, fNoEmoji ? "no-emoji" : (type >= 0 && type <= 10 ? kKeyboardNames[type] : "default"));
        return 1;
    }
    if (0 == std::strcmp(key, "autocorrectionType"))
    {
        lua_pushstring(L, fAutocorrection ? kAutocorrection[fAutocorrection - 1] : "UITextAutocorrectionTypeDefault");
        return 1;
    }
    if (0 == std::strcmp(key, "spellCheckingType"))
    {
        lua_pushstring(L, fSpellChecking ? kSpellChecking[fSpellChecking - 1] : "UITextSpellCheckingTypeDefault");
        return 1;
    }
    if (0 == std::strcmp(key, "clearButtonMode"))
    {
        lua_pushstring(L, fClearButtonMode ? kClearButton[fClearButtonMode - 1] : "UITextClearButtonModeNever");
        return 1;
    }
    if (0 == std::strcmp(key, "margin"))
    {
        // The editor's margin is in points, and Lua gets it in content units. At 2 pixels per
        // point and a content scale of 0.5, the number comes back unchanged.
        lua_pushnumber(L, PointsToContent(KitTextEditor::kMargin));
        return 1;
    }
    return Super::ValueForKey(L, key);
}

bool IPhoneNativeTextField::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    if (0 == std::strcmp(key, "isSecure"))
    {
        Editor().SetSecure(lua_toboolean(L, valueIndex));
        ContentChanged();
        return true;
    }
    if (0 == std::strcmp(key, "inputType"))
    {
        // A non-string value reads as an empty name, which matches nothing and picks the default
        // keyboard.
        const char* name = LUA_TSTRING == lua_type(L, valueIndex) ? lua_tostring(L, valueIndex) : "";
        if (0 == std::strcmp(name, "no-emoji"))
        {
            fNoEmoji = true;
            // Choosing no-emoji resets the keyboard to default. The other branch never clears
            // fNoEmoji.
            fKeyboardType = 0;
            fAutocapitalization = 2;
        }
        else
        {
            fKeyboardType = KeyboardTypeOfName(name);
            const int t = fKeyboardType;
            // By the names table, url (3), email (7), Twitter (9) and web search (10) keyboards
            // get 0 here, and every other type gets 2.
            fAutocapitalization = (3 == t || 7 == t || 9 == t || 10 == t) ? 0 : 2;
        }
        return true;
    }
    if (0 == std::strcmp(key, "autocorrectionType"))
    {
        fAutocorrection = IndexOfName(L, valueIndex, kAutocorrection, 2);
        return true;
    }
    if (0 == std::strcmp(key, "spellCheckingType"))
    {
        fSpellChecking = IndexOfName(L, valueIndex, kSpellChecking, 2);
        return true;
    }
    if (0 == std::strcmp(key, "clearButtonMode"))
    {
        fClearButtonMode = IndexOfName(L, valueIndex, kClearButton, 3);
        // The editor gets the same 0-to-3 number, and the picture is redrawn to show it.
        Editor().SetClearButtonMode(fClearButtonMode);
        ContentChanged();
        return true;
    }
    if (0 == std::strcmp(key, "hasBackground"))
    {
        // The border follows hasBackground, and the key still goes to the base class for the rest
        // of its handling.
        Editor().SetBorder(lua_toboolean(L, valueIndex));
        ContentChanged();
        return Super::SetValueForKey(L, key, valueIndex);
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

} // namespace Kel
