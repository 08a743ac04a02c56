/*
 * Gives the property-table base its defaults (writes refused, no parent, no fast access), maps key
 * text to fast-key numbers, and dumps an object's readable properties as JSON pairs by reading
 * each key through ValueForKey and converting the pushed value.
 */
#include "Lua/LuaProxyVTable.h"

#include "Core/String.h"
#include "ZolvinPlugin.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

bool LuaProxyVTable::SetValueForKey(lua_State*, MLuaProxyable&, const char*, int) const
{
    return false;
}

const LuaProxyVTable& LuaProxyVTable::Parent() const
{
    // A table with no parent answers itself rather than null.
    return *this;
}

int LuaProxyVTable::FastKeyForName(const char* name, size_t length)
{
    static const struct { const char* name; int key; } kNames[] = {
        { "x", kFastX },
        { "y", kFastY },
        { "rotation", kFastRotation },
        { "xScale", kFastXScale },
        { "yScale", kFastYScale },
        { "width", kFastWidth },
        { "height", kFastHeight },
        { "alpha", kFastAlpha },
        { "isVisible", kFastIsVisible },
        { "isHitTestable", kFastIsHitTestable },
        { "anchorX", kFastAnchorX },
        { "anchorY", kFastAnchorY },
        { "translate", kFastTranslate },
        { "scale", kFastScale },
        { "rotate", kFastRotate },
        { "getParent", kFastGetParent },
        { "removeSelf", kFastRemoveSelf },
        { "localToContent", kFastLocalToContent },
        { "contentToLocal", kFastContentToLocal },
        { "toFront", kFastToFront },
        { "toBack", kFastToBack },
    };
    // kFastUnknown (0) has no name, so the list holds one entry fewer than kFastKeyEnd; a new key
    // added without its name fails to compile.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == kFastKeyEnd - 1, "one name per fast key");
    for (const auto& entry : kNames)
    {
        // Lengths are compared first, so name need not end in a NUL: ("alpha", 5) gives
        // kFastAlpha, while ("alphas", 6) matches no entry and gives kFastOther.
        if (length == strlen(entry.name) && 0 == memcmp(name, entry.name, length))
        {
            return entry.key;
        }
    }
    return kFastOther;
}

const LuaProxyVTable* LuaProxyVTable::FastTable() const
{
    return nullptr;
}

bool LuaProxyVTable::FastValueForKey(const MLuaProxyable&, int, FastValue&) const
{
    return false;
}

bool LuaProxyVTable::FastSetValueForKey(lua_State*, MLuaProxyable&, int, const FastValue&) const
{
    return false;
}

int LuaProxyVTable::DumpObjectProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object,
                                         const char* const keys[], int count, String& out)
{
    enum { kPairBufferSize = 10240 };
    char buffer[kPairBufferSize];
    for (int i = 0; i < count; ++i)
    {
        const char* key = keys[i];
        if (!key || strchr(key, '#'))
        {
            continue;
        }
        const int n = table.ValueForKey(L, object, key, true);
        if (n <= 0)
        {
            continue;
        }
        buffer[0] = '\0';
        // The buffer is emptied first so a value the converter writes nothing for adds neither
        // text nor separator; the n pushed values are popped after, leaving the stack as found.
        ZolvinLuaPropertyToJSON(L, -1, key, buffer, sizeof(buffer), 0);
        if (!out.IsEmpty() && buffer[0])
        {
            out.Append(", ");
        }
        out.Append(buffer);
        lua_pop(L, n);
    }
    return 1;
}

} // namespace Kel
