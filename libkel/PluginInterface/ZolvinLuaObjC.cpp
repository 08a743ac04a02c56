/*
 * Converts Lua values to ZolvinValue trees and back. ToValue turns booleans, numbers and strings
 * into scalars, reading non-UTF-8 text as Mac OS Roman. A table that names a file becomes that
 * file's bytes or image; any other table is walked into a dictionary, with a Path of open tables
 * that stops cycles and depth past ZOLVIN_VALUE_MAX_DEPTH. Push goes the other way for strings,
 * booleans, numbers, arrays and dictionaries, with CopyEntries filling dictionary tables. A shared
 * whole flag is cleared when the stack or the depth limit cuts a value short, and PushLuaValue
 * then removes the partial result.
 */
#include "PluginInterface/ZolvinLuaObjC.h"

#include "Display/Textures/PlatformBitmap.h"
#include "Runtime/LuaContext.h"
#include "PluginInterface/MKeyValueCoding.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"
#include "PluginInterface/ZolvinValueRecord.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <iconv.h>
#include <string>

// The tables on the way down from the first one: a table met again is a
// cycle, and the path's length is the nesting depth.
struct ZolvinLuaObjC::Path
{
    // Sized to the depth limit; ToDictionary refuses before adding a table at that depth, so depth
    // never exceeds this array's length.
    const void* tables[ZOLVIN_VALUE_MAX_DEPTH];
    int depth = 0;

    // A linear scan of the open tables only: a table reached twice through siblings is no longer
    // on the path at its second visit and is converted again.
    bool Holds(const void* table) const
    {
        for (int i = 0; i < depth; i++)
        {
            if (tables[i] == table)
            {
                return true;
            }
        }
        return false;
    }
};

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUTF8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        // A lead byte fixes the count of continuation bytes and the smallest code they may encode;
        // a lone continuation byte or a byte from 0xF8 up fails at once.
        size_t more = 0;
        uint32_t min = 0, code = 0;
        if (c < 0x80)
        {
            i++;
            continue;
        }
        else if (0xC0 == (c & 0xE0)) { more = 1; min = 0x80; code = c & 0x1F; }
        else if (0xE0 == (c & 0xF0)) { more = 2; min = 0x800; code = c & 0x0F; }
        else if (0xF0 == (c & 0xF8)) { more = 3; min = 0x10000; code = c & 0x07; }
        else
        {
            return false;
        }
        // With n 2 and a lead byte C3 at i 1, n - i is 1, not more than more (1), so the cut-short
        // sequence fails.
        if (n - i <= more)
        {
            return false;
        }
        for (size_t k = 1; k <= more; k++)
        {
            if (0x80 != (s[i + k] & 0xC0))
            {
                return false;
            }
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below min 0x80 (overlong); ED A0 80 gives 0xD800 (surrogate); F4 90
        // 80 80 gives 0x110000; each fails.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// Mac OS Roman maps every byte, so this fails only when the converter is
// missing.
bool MacRomanToUTF8(const char* s, size_t n, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
    if ((iconv_t)-1 == cd)
    {
        return false;
    }
    // Every Mac OS Roman character lies in the Basic Multilingual Plane, so each input byte yields
    // at most three UTF-8 bytes; n * 3 + 1 leaves room.
    out.resize(n * 3 + 1);
    char* in = const_cast<char*>(s);
    size_t inLeft = n;
    char* to = &out[0];
    size_t toLeft = out.size();
    const size_t status = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    // Any conversion error or unread input counts as failure.
    if ((size_t)-1 == status || 0 != inLeft)
    {
        return false;
    }
    // Shrinks to the bytes actually written.
    out.resize(out.size() - toLeft);
    return true;
}

// An image value of the decoded file: its pixels as the bitmap holds them,
// turned to R G B A (unpremultiplied) unless one channel or three.
ZolvinValue ImageOfFile(lua_State* L, const char* path)
{
    Kel::Runtime* runtime = Kel::LuaContext::GetRuntime(L);
    if (!runtime)
    {
        return nullptr;
    }
    // The unique_ptr releases the bitmap on every return path.
    std::unique_ptr<Kel::PlatformBitmap> bitmap(runtime->GetPlatform().CreateBitmap(path, false));
    const uint8_t* bits = bitmap ? bitmap->GetBits(runtime->GetAllocator()) : nullptr;
    if (!bits)
    {
        return nullptr;
    }
    const uint32_t width = bitmap->Width(), height = bitmap->Height();
    const Kel::PlatformBitmap::Format format = bitmap->GetFormat();
    // Mask and RGB bitmaps are handed over as their bits with no reordering.
    if (Kel::PlatformBitmap::kMask == format)
    {
        return ZolvinValueNewImage(width, height, ZOLVIN_IMAGE_ALPHA, bits);
    }
    if (Kel::PlatformBitmap::kRGB == format)
    {
        return ZolvinValueNewImage(width, height, ZOLVIN_IMAGE_RGB, bits);
    }
    int a = -1, r = -1, g = -1, b = -1;
    // Any other format must name all four channel offsets; a format without alpha gives null.
    if (!Kel::PlatformBitmap::GetChannelIndices(format, &a, &r, &g, &b) || a < 0 || r < 0 || g < 0 || b < 0)
    {
        return nullptr;
    }
    const bool premultiplied = bitmap->IsProperty(Kel::PlatformBitmap::kIsPremultiplied);
    std::string rgba((size_t)width * height * 4, '\0');
    for (size_t i = 0; i < (size_t)width * height; i++)
    {
        // Each pixel is four bytes, read at the offsets the format names.
        const uint8_t* p = bits + i * 4;
        const unsigned alpha = p[a];
        const int channels[3] = { r, g, b };
        for (int c = 0; c < 3; c++)
        {
            unsigned v = p[channels[c]];
            // Alpha 0 and 255 leave the channel as it is; otherwise alpha is divided out with
            // rounding: v 64 at alpha 128 gives (16320 + 64) / 128 = 128, and overshoot is clamped
            // to 255.
            if (premultiplied && alpha > 0 && alpha < 255)
            {
                v = (v * 255 + alpha / 2) / alpha;
                v = v > 255 ? 255 : v;
            }
            rgba[i * 4 + c] = (char)v;
        }
        rgba[i * 4 + 3] = (char)alpha;
    }
    return ZolvinValueNewImage(width, height, ZOLVIN_IMAGE_RGBA, rgba.data());
}

// A table naming a file ({filename, baseDir [, type]}, as
// system.pathForTable takes it) becomes the file: an image for the type
// "image", else its bytes. False when the table names no file; then value
// is null. A file that cannot be read gives true and null.
bool FileOfTable(lua_State* L, int index, ZolvinValue& value)
{
    value = nullptr;
    bool isImage = false;
    // A nonzero result leaves the path on top, popped before returning; isImage comes from the
    // table's type.
    if (0 == Kel::LuaLibSystem::PathForTable(L, index, isImage))
    {
        return false;
    }
    const char* path = lua_tostring(L, -1);
    if (path && isImage)
    {
        value = ImageOfFile(L, path);
    }
    else if (path)
    {
        // A file that cannot be opened leaves value null but the result true, so ToValue returns
        // null and not a dictionary of the naming table.
        std::ifstream in(path, std::ios::binary);
        if (in)
        {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            const std::string data = bytes.str();
            // A read error discards the partial bytes; an empty file gives an empty data value.
            value = in.bad() ? nullptr : ZolvinValueNewData(data.data(), data.size());
        }
    }
    lua_pop(L, 1);
    return true;
}

} // namespace

ZolvinValue ZolvinLuaObjC::ToString(lua_State* L, int index)
{
    size_t length = 0;
    // lua_tolstring turns a number into text in place; any other value that is not a string
    // becomes an empty string value.
    const char* s = lua_tolstring(L, index, &length);
    if (!s)
    {
        return ZolvinValueNewString("", 0);
    }
    // Text after an embedded zero byte is dropped.
    length = strnlen(s, length); // up to the first zero byte
    // Valid UTF-8 passes unchanged; only when the Mac OS Roman converter cannot be opened does the
    // placeholder replace the text.
    if (IsUTF8(reinterpret_cast<const unsigned char*>(s), length))
    {
        return ZolvinValueNewString(s, length);
    }
    std::string converted;
    if (MacRomanToUTF8(s, length, converted))
    {
        return ZolvinValueNewString(converted.data(), converted.size());
    }
    return ZolvinValueNewCString("[unrecognized string encoding]");
}

ZolvinValue ZolvinLuaObjC::ToValue(lua_State* L, int index)
{
    Path path;
    return ToValue(L, index, path);
}

ZolvinValue ZolvinLuaObjC::ToValue(lua_State* L, int index, Path& path)
{
    if (!L)
    {
        return nullptr;
    }
    // A negative stack index becomes absolute (top 5, -1 becomes 5) so the table walk, which
    // pushes, still finds the value; pseudo-indexes at or below LUA_REGISTRYINDEX stay as they
    // are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    switch (lua_type(L, index))
    {
        case LUA_TBOOLEAN: return ZolvinValueNewBoolean(lua_toboolean(L, index));
        case LUA_TNUMBER: return ZolvinValueNewNumber(lua_tonumber(L, index));
        case LUA_TSTRING: return ToString(L, index);
        case LUA_TTABLE:
        {
            ZolvinValue file = nullptr;
            // A file table wins over the dictionary: when FileOfTable answers true, its value is
            // returned even if null.
            return FileOfTable(L, index, file) ? file : ToDictionary(L, index, path);
        }
        // nil, functions, userdata and threads have no value and give null.
        default: return nullptr;
    }
}

ZolvinValue ZolvinLuaObjC::ToDictionary(lua_State* L, int index)
{
    // Only an absolute index of a value that is there: Lua's next would
    // read any other slot as a table.
    if (!L || index < 1 || index > lua_gettop(L) || !lua_istable(L, index))
    {
        return nullptr;
    }
    Path path;
    return ToDictionary(L, index, path);
}

ZolvinValue ZolvinLuaObjC::ToDictionary(lua_State* L, int index, Path& path)
{
    const void* table = lua_topointer(L, index);
    // Each refusal gives null for the whole table, so its parent drops that entry; a cycle thus
    // ends at the entry that would close it.
    if (path.depth >= ZOLVIN_VALUE_MAX_DEPTH || path.Holds(table) || !lua_checkstack(L, 3))
    {
        return nullptr;
    }
    ZolvinValue dictionary = ZolvinValueNewDictionary();
    if (!dictionary)
    {
        return nullptr;
    }
    // Added before the walk and removed after it, so sibling tables see only their parent's path.
    path.tables[path.depth++] = table;
    lua_pushnil(L);
    while (lua_next(L, index))
    {
        const int top = lua_gettop(L);
        // A number key takes the number branch, so lua_next's key is never turned into a string in
        // place. An entry is kept only when both key and value convert.
        ZolvinValue key = ToValue(L, top - 1, path);
        ZolvinValue value = key ? ToValue(L, top, path) : nullptr;
        if (key && value)
        {
            ZolvinValueDictionarySet(dictionary, key, value);
        }
        ZolvinValueRelease(key);
        ZolvinValueRelease(value);
        // Pops the value, leaving the key for lua_next.
        lua_pop(L, 1);
    }
    path.depth--;
    return dictionary;
}

void ZolvinLuaObjC::CopyEntries(lua_State* L, ZolvinValue dictionary, int index)
{
    // The whole flag is discarded here; callers of this form cannot learn of a partial copy.
    bool whole = true;
    CopyEntries(L, dictionary, index, 0, whole);
}

void ZolvinLuaObjC::CopyEntries(lua_State* L, ZolvinValue dictionary, int index, int depth, bool& whole)
{
    // A non-table slot or a value that is not a dictionary leaves everything untouched.
    if (!L || !lua_istable(L, index) || kZolvinValueDictionary != ZolvinValueGetKind(dictionary))
    {
        return;
    }
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    const size_t count = ZolvinValueGetCount(dictionary);
    for (size_t i = 0; i < count; i++)
    {
        ZolvinValue key = ZolvinValueDictionaryKeyAt(dictionary, i);
        ZolvinValue value = ZolvinValueDictionaryValueAt(dictionary, i);
        // On a full stack the copy stops part way: entries set so far stay, and whole tells the
        // caller.
        if (!lua_checkstack(L, 3))
        {
            whole = false;
            return;
        }
        // String and boolean keys keep their kind; any other key is pushed from its number field.
        if (kZolvinValueString == key->kind)
        {
            lua_pushlstring(L, key->bytes.data(), key->bytes.size());
        }
        else if (kZolvinValueBoolean == key->kind)
        {
            lua_pushboolean(L, ZolvinValueGetBoolean(key));
        }
        else if (!std::isnan(key->number))
        {
            lua_pushnumber(L, key->number);
        }
        else
        {
            continue; // Lua has no NaN keys
        }
        // Entries without a Lua counterpart are simply not there.
        if (Push(L, value, depth + 1, whole))
        {
            // lua_rawset stores without calling any metamethod of the target table.
            lua_rawset(L, index);
        }
        else
        {
            // Pops the key when the value has no Lua form, so that entry is simply missing.
            lua_pop(L, 1);
        }
    }
}

bool ZolvinLuaObjC::PushTable(lua_State* L, ZolvinValue dictionary)
{
    // Dictionaries only, and through PushLuaValue, so a table cut short is removed.
    return kZolvinValueDictionary == ZolvinValueGetKind(dictionary) && PushLuaValue(L, dictionary);
}

bool ZolvinLuaObjC::PushArray(lua_State* L, ZolvinValue array)
{
    bool whole = true;
    // Push succeeds for any array; the kinds of its elements are checked afterwards.
    if (!L || kZolvinValueArray != ZolvinValueGetKind(array) || !Push(L, array, 0, whole))
    {
        return false;
    }
    // The table stays even when some elements had no Lua counterpart.
    const size_t count = ZolvinValueGetCount(array);
    for (size_t i = 0; i < count; i++)
    {
        const ZolvinValueKind kind = ZolvinValueGetKind(ZolvinValueArrayGet(array, i));
        // Null, data and image elements leave holes and make the result false, though the table
        // stays pushed; a full stack or a nested depth limit does the same through whole.
        if (kZolvinValueNull == kind || kZolvinValueData == kind || kZolvinValueImage == kind)
        {
            return false;
        }
    }
    return whole;
}

bool ZolvinLuaObjC::PushLuaValue(lua_State* L, ZolvinValue value)
{
    bool whole = true;
    // top is taken first so that a partial table can be removed.
    const int top = L ? lua_gettop(L) : 0;
    if (L && Push(L, value, 0, whole))
    {
        if (whole)
        {
            return true;
        }
        // The value was pushed but cut short, so it is removed; when Push fails, nothing was
        // pushed.
        lua_settop(L, top);
    }
    return false;
}

bool ZolvinLuaObjC::Push(lua_State* L, ZolvinValue value, int depth, bool& whole)
{
    if (!lua_checkstack(L, 3))
    {
        whole = false;
        return false;
    }
    const ZolvinValueKind kind = ZolvinValueGetKind(value);
    // Only containers count against depth; a string at any depth is still pushed.
    if ((kZolvinValueArray == kind || kZolvinValueDictionary == kind) && depth >= ZOLVIN_VALUE_MAX_DEPTH)
    {
        whole = false;
        return false;
    }
    const size_t count = ZolvinValueGetCount(value);
    // Presizing is capped: a count of 100000 preallocates 65536 slots, and the rest grow as they
    // are set.
    const int presize = count > 0x10000 ? 0x10000 : (int)count;
    switch (kind)
    {
        case kZolvinValueString:
            lua_pushlstring(L, value->bytes.data(), value->bytes.size());
            return true;
        case kZolvinValueBoolean:
            lua_pushboolean(L, ZolvinValueGetBoolean(value));
            return true;
        case kZolvinValueNumber:
            lua_pushnumber(L, value->number);
            return true;
        case kZolvinValueArray:
        {
            lua_createtable(L, presize, 0);
            const int table = lua_gettop(L);
            for (size_t i = 0; i < count; i++)
            {
                // An element without a Lua counterpart leaves a hole.
                if (Push(L, ZolvinValueArrayGet(value, i), depth + 1, whole))
                {
                    // Element 0 goes to index 1; a failed element leaves its index empty, with no
                    // shifting of the rest.
                    lua_rawseti(L, table, (int)(i + 1));
                }
            }
            return true;
        }
        case kZolvinValueDictionary:
            lua_createtable(L, 0, presize);
            CopyEntries(L, value, lua_gettop(L), depth, whole);
            return true;
        // Null, data and image fail without clearing whole, which is why PushArray tests these
        // kinds separately.
        default:
            return false;
    }
}

int ZolvinLuaObjC::PushLuaValueForKey(lua_State* L, const Kel::MKeyValueCoding& object, const char* key)
{
    // A null key or a missing value pushes nothing and returns 0, the Lua count of results.
    ZolvinValue value = key ? object.ValueForKey(key) : nullptr;
    if (!value)
    {
        return 0;
    }
    const int top = lua_gettop(L);
    if (PushLuaValue(L, value))
    {
        return 1;
    }
    lua_settop(L, top);
    return 0;
}

bool ZolvinLuaObjC::SetLuaValueForKey(lua_State* L, Kel::MKeyValueCoding& object, int index, const char* key)
{
    ZolvinValue value = ToValue(L, index);
    // False when the Lua value has no ZolvinValue, the key is null or the object refuses it; the
    // converted value is released in every case.
    const bool set = value && key && object.SetValueForKey(key, value);
    ZolvinValueRelease(value);
    return set;
}

// ----------------------------------------------------------------------------

ZolvinValue LuaObjCToValue(lua_State* L, int index)
{
    return ZolvinLuaObjC::ToValue(L, index);
}

ZolvinValue LuaObjCToDictionary(lua_State* L, int index)
{
    return ZolvinLuaObjC::ToDictionary(L, index);
}

void LuaObjCCopyEntries(lua_State* L, int index, ZolvinValue dictionary)
{
    // The C form takes the index before the dictionary, the opposite order to the class method.
    ZolvinLuaObjC::CopyEntries(L, dictionary, index);
}

bool LuaObjCPushTable(lua_State* L, ZolvinValue dictionary)
{
    return ZolvinLuaObjC::PushTable(L, dictionary);
}

bool LuaObjCPushArray(lua_State* L, ZolvinValue array)
{
    return ZolvinLuaObjC::PushArray(L, array);
}

bool LuaObjCPushValue(lua_State* L, ZolvinValue value)
{
    return ZolvinLuaObjC::PushLuaValue(L, value);
}
