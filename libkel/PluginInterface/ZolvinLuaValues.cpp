// The value bridge of the plugin interface: the exported conversions over
// ZolvinLuaObjC, and images pushed as display objects.
#include "ZolvinPlugin.h"

#include "Display/Library/LuaLibDisplay.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/TextureFactory.h"
#include "Runtime/LuaContext.h"
#include "PluginInterface/PluginEntry.h"
#include "Runtime/Runtime.h"
#include "PluginInterface/ZolvinLuaObjC.h"
#include "PluginInterface/ZolvinValueRecord.h"

#include <cstring>

using Kel::PluginEntry;

// Forwards to ZolvinLuaObjC::ToValue through PluginEntry, under this function's name and with null
// as the default answer; the caller releases the new value.
ZolvinValue ZolvinLuaToValue(lua_State* L, int index)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&] { return ZolvinLuaObjC::ToValue(L, index); });
}

ZolvinValue ZolvinLuaCreateDictionary(lua_State* L, int index)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&] { return ZolvinLuaObjC::ToDictionary(L, index); });
}

int ZolvinLuaPushValue(lua_State* L, ZolvinValue value)
{
    // The answer is the number of Lua values pushed, 1 or 0, so a Lua C function can return it
    // directly.
    return PluginEntry(__func__, 0, [&] { return ZolvinLuaObjC::PushLuaValue(L, value) ? 1 : 0; });
}

int ZolvinLuaPushValueForKey(lua_State* L, ZolvinValue object, const char* key)
{
    return PluginEntry(__func__, 0, [&] {
        // A null state or object pushes nothing and answers 0, and *object is never read in that
        // case.
        return (L && object) ? ZolvinLuaObjC::PushLuaValueForKey(L, *object, key) : 0;
    });
}

int ZolvinLuaSetValueForKey(lua_State* L, ZolvinValue object, int index, const char* key)
{
    return PluginEntry(__func__, 0, [&] {
        // The short-circuit order checks L and object before dereferencing; 1 means the value
        // converted and was set for the key.
        return (L && object && ZolvinLuaObjC::SetLuaValueForKey(L, *object, index, key)) ? 1 : 0;
    });
}

int ZolvinLuaPushImage(lua_State* L, ZolvinValue image)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        uint32_t width = 0, height = 0;
        int format = 0;
        // Pixels come back null for a value that is not an image, and then no runtime is looked up
        // and the answer is 0.
        const void* pixels = ZolvinValueGetImage(image, &width, &height, &format);
        Kel::Runtime* runtime = (L && pixels) ? Kel::LuaContext::GetRuntime(L) : nullptr;
        if (!runtime)
        {
            return 0;
        }
        Kel::Display& display = runtime->GetDisplay();
        // Formats 1 to 3 index this table through format - 1; for example, format 3 selects
        // formats[2], kRGBA.
        const Kel::PlatformBitmap::Format formats[] = { Kel::PlatformBitmap::kMask, Kel::PlatformBitmap::kRGB,
                                                        Kel::PlatformBitmap::kRGBA };
        auto* bitmap = new Kel::BufferBitmap(display.GetTextureFactory().GetAllocator(), width, height,
                                             formats[format - 1],
                                             Kel::DeviceOrientation::kPortrait);
        // Without a writable buffer the bitmap is deleted here, since nothing else holds it yet.
        if (!bitmap->WriteAccess())
        {
            delete bitmap;
            return 0;
        }
        memcpy(bitmap->WriteAccess(), pixels, image->bytes.size());
        Kel::BitmapPaint* paint =
            Kel::BitmapPaint::NewBitmapFromPlatformBitmap(display.GetTextureFactory(), bitmap, false);
        if (!paint)
        {
            return 0;
        }
        // Answers 1 only when the display image object was pushed.
        return Kel::LuaLibDisplay::PushImage(L, nullptr, paint, display, nullptr, nullptr) ? 1 : 0;
    });
}
