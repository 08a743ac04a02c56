/*
 * Wraps a native plugin's callback table as a bitmap. Every size, format, pixel and Lua field
 * request calls the matching callback with the stored context, and an absent callback gives a
 * neutral answer (0, RGBA or null). Finalize clears the table before it calls the plugin's
 * finalize. From then on every request sees no callbacks.
 */
#include "Display/Textures/CallbackBitmap.h"

#include "Core/Log.h"
#include "Lua/Lua.h"

#include <cstring>

namespace Kel {

PlatformBitmap::Format CallbackBitmap::FormatForCode(int code)
{
    switch (code)
    {
    case 1:
        return kMask;
    case 2:
        return kRGB;
    default:
        return kRGBA;
    }
}

CallbackBitmap::CallbackBitmap(const Kel_TextureSourceCallbacks& callbacks, void* context)
    : Super(), fCallbacks(callbacks), fContext(context)
{
}

CallbackBitmap::~CallbackBitmap()
{
    Finalize();
}

void CallbackBitmap::Finalize()
{
    // The pointer is saved and the table cleared before the call, so finalize runs at most once
    // even when Finalize is called again, for example from the destructor.
    void (*finalize)(void*) = fCallbacks.finalize;
    memset(&fCallbacks, 0, sizeof(fCallbacks));
    if (finalize)
    {
        finalize(fContext);
    }
}

const uint8_t* CallbackBitmap::GetBits(Kel_Allocator*)
{
    if (!fCallbacks.requestBitmap)
    {
        return nullptr;
    }
    // A null answer is logged but still returned, so the caller sees no pixels for this request.
    const uint8_t* bits = (const uint8_t*)fCallbacks.requestBitmap(fContext);
    if (!bits)
    {
        Kel_Log("ERROR: TextureResourceExternal - received null pointer for bitmap data\n");
    }
    return bits;
}

// Without a release callback, the plugin keeps whatever it handed out.
void CallbackBitmap::FreeBits()
{
    if (fCallbacks.releaseBitmap)
    {
        fCallbacks.releaseBitmap(fContext);
    }
}

uint32_t CallbackBitmap::Width() const
{
    return fCallbacks.getWidth ? fCallbacks.getWidth(fContext) : 0;
}

uint32_t CallbackBitmap::Height() const
{
    return fCallbacks.getHeight ? fCallbacks.getHeight(fContext) : 0;
}

PlatformBitmap::Format CallbackBitmap::GetFormat() const
{
    return fCallbacks.getFormat ? FormatForCode(fCallbacks.getFormat(fContext)) : kRGBA;
}

int CallbackBitmap::GetField(lua_State* L, const char* key) const
{
    if (!fCallbacks.getField)
    {
        return 0;
    }
    // The count goes to Lua as the number of values on top: only what the
    // plugin really pushed is answered.
    const int top = lua_gettop(L);
    return Lua::KeepReported(L, top, fCallbacks.getField(L, key, fContext));
}

} // namespace Kel
