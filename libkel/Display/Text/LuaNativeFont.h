// Kel::LuaNativeFont: the font values a game hands to text objects and
// native text views. native.systemFont and native.systemFontBold are light
// userdata (two addresses of one private string, told apart by their
// offset); a font object from native.newFont is a "native.Font" full
// userdata that owns one PlatformFont. The display library's text
// constructors, graphics.getFontMetrics and the native library all read
// fonts through CreateFont, so a font value means the same thing to each.
#ifndef KEL_DISPLAY_LUA_NATIVE_FONT_H
#define KEL_DISPLAY_LUA_NATIVE_FONT_H

struct lua_State;

namespace Kel {

class MPlatform;
class PlatformFont;

class LuaNativeFont
{
public:
    static const char kMetatableName[];

    // The light userdata of native.systemFont (0) and
    // native.systemFontBold (1).
    static void* SystemFontToken(int which);
    // 0 or 1 for the two constants at index, -1 for anything else.
    static int ToSystemFont(lua_State* L, int index);

    // Registers the "native.Font" metatable (its __gc deletes the font).
    static void RegisterMetatable(lua_State* L);

    // The font of the value at index: a "native.Font" (cloned, given the
    // size when it is at least 1), a font name (string or number; an
    // unknown name falls back to the system font), the bold constant, or
    // else the system font. A size below 1 (or not finite) means the
    // platform's standard size in content units. The caller owns the
    // result (null when the platform makes none).
    static PlatformFont* CreateFont(lua_State* L, const MPlatform& platform, int index, float size);

    // The font of a "native.Font" at index, null for any other value.
    static PlatformFont* ToFont(lua_State* L, int index);
    // As ToFont, raising the type error ("native.Font" expected) otherwise.
    static PlatformFont* CheckFont(lua_State* L, int index);
    // Pushes a new "native.Font" owning font; a null font pushes nothing.
    // Answers the number of values pushed.
    static int PushFont(lua_State* L, PlatformFont* font);
};

} // namespace Kel

#endif
