/*
 * Lua property table for text objects, placed between the embossed table and the shape object
 * table it falls back to. Reads answer text, size and baselineOffset from the object, hide
 * setMask, and send the text-colour setter to the parent's setFillColor. Writes handle text and
 * size and pass every other key to the parent. Each key list maps through a StringHash built once,
 * and its order must match its enumeration; the static_asserts check only the count.
 */
#include "Display/Text/LuaTextObjectProxyVTable.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Display/Paths/LuaShapeObjectProxyVTable.h"
#include "Display/Text/TextObject.h"
#include "Lua/LuaArgs.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

enum ReadKey
{
    kReadText = 0,
    kReadSize,
    kReadSetMask,
    kReadSetTextColor,
    kReadBaselineOffset,

    kReadKeyCount
};

const char* const kReadKeys[] = {
    "text",
    "size",
    "setMask",
    "setTextColor#",
    "baselineOffset",
};
static_assert(sizeof(kReadKeys) / sizeof(kReadKeys[0]) == kReadKeyCount, "one read key per enumerator");

enum WriteKey
{
    kWriteText = 0,
    kWriteSize,

    kWriteKeyCount
};

const char* const kWriteKeys[] = {
    "text",
    "size",
};
static_assert(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]) == kWriteKeyCount, "one write key per enumerator");

const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 2, 2, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 0, 1, __FILE__, __LINE__);
    return sHash;
}

} // namespace

const LuaTextObjectProxyVTable& LuaTextObjectProxyVTable::Constant()
{
    static const LuaTextObjectProxyVTable sTable;
    return sTable;
}

int LuaTextObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    // The object behind any proxy using this table is a TextObject, reached through DisplayObject.
    const TextObject& text = static_cast<const TextObject&>(static_cast<const DisplayObject&>(object));
    switch (ReadHash().Lookup(key))
    {
        case kReadText:
            // A null text reads as an empty string.
            lua_pushstring(L, text.GetText() ? text.GetText() : "");
            return KEL_LUA_RESULTS(1);
        case kReadSize:
            // This is the font's own size, or 0 without a font.
            lua_pushnumber(L, text.GetSize());
            return KEL_LUA_RESULTS(1);
        case kReadSetMask:
            // The text's mask is its rendered glyphs: the display object's
            // setMask must not reach it, so the read goes on to the class.
            return KEL_LUA_RESULTS(0);
        case kReadSetTextColor:
            // The parent answers as for setFillColor, so setting the text colour is setting the
            // fill colour.
            return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, "setFillColor", dumping));
        case kReadBaselineOffset:
            lua_pushnumber(L, text.GetBaselineOffset());
            return KEL_LUA_RESULTS(1);
        default:
            break;
    }

    if (LuaDrawableProperties::IsPropertiesKey(key))
    {
        String own, inherited;
        LuaDrawableProperties::DumpWithParent(*this, Parent(), L, object, kReadKeys, kReadKeyCount, dumping,
                                              own, inherited);
        const char* name = text.GetClassName();
        // Only a plain text object adds braces; the embossed table wraps this output in its own.
        const bool outermost = name && 0 == strcmp(name, "TextObject");
        lua_pushfstring(L, "%s%s, %s%s", outermost ? "{ " : "", own.IsEmpty() ? "" : own.GetString(),
                        inherited.IsEmpty() ? "" : inherited.GetString(), outermost ? " }" : "");
        return KEL_LUA_RESULTS(1);
    }
    return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, key, dumping));
}

bool LuaTextObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    TextObject& text = static_cast<TextObject&>(static_cast<DisplayObject&>(object));
    switch (WriteHash().Lookup(key))
    {
        case kWriteText:
        {
            const char* value = nullptr;
            if (LuaArgs::PropertyString(L, valueIndex, key, value))
            {
                text.SetText(value);
            }
            // The key counts as handled even when the value was rejected, so the parent never sees
            // text.
            return true;
        }
        case kWriteSize:
        {
            lua_Number size;
            // A value below 1 reaches SetSize, which then uses the standard size times the content
            // scale.
            if (LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kSize, size, LuaArgs::kNonNumberIsZero))
            {
                text.SetSize(Real(size));
            }
            return true;
        }
        default:
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

const LuaProxyVTable& LuaTextObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

const LuaProxyVTable* LuaTextObjectProxyVTable::FastTable() const
{
    // Fast lookups are those of the shape table, since this table adds none.
    return Parent().FastTable();
}

} // namespace Kel
