/*
 * Exposes embossed text objects to Lua. Reads of setText, setSize and setEmbossColor return C
 * functions that act on the object at argument 1. Reads of setTextColor and setFillColor first put
 * both emboss colours back to default, then let the text table answer. A properties dump merges
 * these keys with the text table's, and all writes go to the text table through Parent. The single
 * table instance is made on first use and is what the embossed object's ProxyVTable returns.
 */
#include "Display/Text/LuaEmbossedTextObjectProxyVTable.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Display/Scene/Display.h"
#include "Display/Text/EmbossedTextObject.h"
#include "Display/Text/LuaTextObjectProxyVTable.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"
#include "Renderer/RGBA.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The enumerator values index kReadKeys and are what ReadHash().Lookup answers for each key.
enum ReadKey
{
    kReadSetText = 0,
    kReadSetSize,
    kReadSetEmbossColor,
    kReadSetTextColor,
    kReadSetFillColor,

    kReadKeyCount
};

const char* const kReadKeys[] = {
    "setText",
    "setSize",
    "setEmbossColor",
    "setTextColor",
    "setFillColor",
};
static_assert(sizeof(kReadKeys) / sizeof(kReadKeys[0]) == kReadKeyCount, "one read key per enumerator");

const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 4, 9, __FILE__, __LINE__);
    return sHash;
}

// Each method below does nothing when this comes back null.
EmbossedTextObject* ToEmbossed(lua_State* L)
{
    return static_cast<EmbossedTextObject*>(
        LuaDisplayArgs::MethodObject(L, LuaEmbossedTextObjectProxyVTable::Constant(), "embossed text object"));
}

int setText(lua_State* L)
{
    if (EmbossedTextObject* text = ToEmbossed(L))
    {
        text->SetText(LuaArgs::CheckString(L, 2));
    }
    return 0;
}

int setSize(lua_State* L)
{
    EmbossedTextObject* text = ToEmbossed(L);
    Display* display = text ? LuaDrawableProperties::DisplayOf(L, *text) : nullptr;
    if (display)
    {
        const lua_Number size = LuaArgs::CheckNumber(L, 2, LuaArgs::kSize);
        // The script's size is divided by the horizontal content scale, so 20 at scale 2 sets a
        // font size of 10; the text table's size write does no such division.
        text->SetSize((Real)(size / display->GetContentScaleX()));
    }
    return 0;
}

// One channel of an emboss colour table; 255 when missing or not a number.
uint8_t Channel(lua_State* L, int table, const char* field, bool isBytes)
{
    lua_getfield(L, table, field);
    uint8_t byte = 255;
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const lua_Number v = LuaArgs::NumberOr(L, -1, 0);
        // NaN reads as 0 rather than reaching a conversion.
        if (isBytes)
        {
            const lua_Number whole = std::trunc(v);
            // Bytes are truncated and then clamped: 12.9 gives 12, 300 gives 255 and -4 gives 0.
            byte = whole >= 255 ? 255 : (whole >= 0 ? (uint8_t)whole : 0);
        }
        else
        {
            const lua_Number clamped = v >= 0 ? std::min<lua_Number>(v, 1) : 0;
            // Fractions are clamped to 0..1 and rounded: 0.5 gives 127.5+0.5=128, and 1.5 gives
            // 255.
            byte = (uint8_t)(clamped * 255 + 0.5);
        }
    }
    lua_pop(L, 1);
    return byte;
}

// The colour of field name of the table at index, when that field is a
// table; otherwise color stays.
void ReadEmbossColor(lua_State* L, int index, const char* name, bool isBytes, Color& color)
{
    lua_getfield(L, index, name);
    if (lua_istable(L, -1))
    {
        // An absolute index is needed because each Channel call pushes a field, which would shift
        // a relative index.
        const int table = lua_gettop(L);
        RGBA c;
        c.r = Channel(L, table, "r", isBytes);
        c.g = Channel(L, table, "g", isBytes);
        c.b = Channel(L, table, "b", isBytes);
        // A missing channel reads 255, so {r=0,g=0,b=0} gives opaque black.
        c.a = Channel(L, table, "a", isBytes);
        color = c.Pack();
    }
    lua_pop(L, 1);
}

int setEmbossColor(lua_State* L)
{
    EmbossedTextObject* text = ToEmbossed(L);
    if (!text)
    {
        return 0;
    }
    // Without a table (none, nil, a number ...) both colours are white.
    const RGBA white = {255, 255, 255, 255};
    Color highlight = white.Pack();
    Color shadow = white.Pack();
    // A table missing highlight or shadow leaves that colour white. Either way both setters run,
    // so both colours leave default mode.
    if (lua_istable(L, 2))
    {
        // Whether channels are bytes or 0..1 fractions follows the object's setting in
        // LuaDrawableProperties.
        const bool isBytes = LuaDrawableProperties::UsesByteColors(*text);
        ReadEmbossColor(L, 2, "highlight", isBytes, highlight);
        ReadEmbossColor(L, 2, "shadow", isBytes, shadow);
    }
    text->SetHighlightColor(highlight);
    text->SetShadowColor(shadow);
    return 0;
}

} // namespace

const LuaEmbossedTextObjectProxyVTable& LuaEmbossedTextObjectProxyVTable::Constant()
{
    static const LuaEmbossedTextObjectProxyVTable sTable;
    return sTable;
}

int LuaEmbossedTextObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    // A null key yields no value.
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    switch (ReadHash().Lookup(key))
    {
        case kReadSetText:
            lua_pushcfunction(L, KEL_LUA_CHECKED(setText));
            return KEL_LUA_RESULTS(1);
        case kReadSetSize:
            lua_pushcfunction(L, KEL_LUA_CHECKED(setSize));
            return KEL_LUA_RESULTS(1);
        case kReadSetEmbossColor:
            lua_pushcfunction(L, KEL_LUA_CHECKED(setEmbossColor));
            return KEL_LUA_RESULTS(1);
        case kReadSetTextColor:
        case kReadSetFillColor:
            // A script that colours the text takes back custom emboss
            // colours; a property dump only looks.
            if (!dumping)
            {
                EmbossedTextObject& text = const_cast<EmbossedTextObject&>(
                    static_cast<const EmbossedTextObject&>(static_cast<const DisplayObject&>(object)));
                text.UseDefaultHighlightColor();
                text.UseDefaultShadowColor();
            }
            // The original key is passed on, so the text table still answers with the colour
            // setter.
            return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, key, dumping));
        default:
            break;
    }

    // The text table leaves out its braces for any class name other than TextObject, so this table
    // wraps both lists; the comma appears only when own keys were listed.
    if (LuaDrawableProperties::IsPropertiesKey(key))
    {
        String own, inherited;
        LuaDrawableProperties::DumpWithParent(*this, Parent(), L, object, kReadKeys, kReadKeyCount, dumping,
                                              own, inherited);
        lua_pushfstring(L, "{ %s%s%s }", own.IsEmpty() ? "" : own.GetString(), own.IsEmpty() ? "" : ", ",
                        inherited.IsEmpty() ? "" : inherited.GetString());
        return KEL_LUA_RESULTS(1);
    }
    return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, key, dumping));
}

bool LuaEmbossedTextObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    // This table adds no writable keys.
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaEmbossedTextObjectProxyVTable::Parent() const
{
    // The text object table answers every key this one leaves.
    return LuaTextObjectProxyVTable::Constant();
}

} // namespace Kel
