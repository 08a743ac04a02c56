// Kel::CallbackBitmap: a bitmap whose size, format and pixels come from a
// native plugin through a table of callbacks (external textures).
//
// The callback table has the plugin interface's binary layout: eight
// pointer-sized fields, 64 bytes, beginning with its own size. The bitmap
// keeps a copy of it and the plugin's context. Finalize runs the plugin's
// finalize callback once and clears the copy, so nothing of the plugin is
// called after it (the destructor finalizes unless Finalize already ran).
#ifndef KEL_DISPLAY_TEXTURES_CALLBACKBITMAP_H
#define KEL_DISPLAY_TEXTURES_CALLBACKBITMAP_H

#include "Display/Textures/PlatformBitmap.h"
#include "ZolvinTextureSource.h"

#include <cstdint>

struct lua_State;

namespace Kel {

// The plugin's callback table, as the plugin interface defines it.
typedef ZolvinTextureSourceCallbacks Kel_TextureSourceCallbacks;

class CallbackBitmap : public PlatformBitmap
{
public:
    typedef PlatformBitmap Super;

    // The bitmap format of a plugin's format code: 0 and 3 four-byte RGBA,
    // 1 one byte per pixel, 2 three-byte RGB; anything else RGBA.
    static Format FormatForCode(int code);

public:
    CallbackBitmap(const Kel_TextureSourceCallbacks& callbacks, void* context);
    ~CallbackBitmap() override;

public:
    const uint8_t* GetBits(Kel_Allocator* allocator) override;
    void FreeBits() override;
    uint32_t Width() const override;
    uint32_t Height() const override;
    Format GetFormat() const override;

public:
    // The plugin's answer for a Lua property key: the values it pushed, no
    // more than it counted, left on top, and their number; 0 without a field
    // callback.
    int GetField(lua_State* L, const char* key) const;
    void* GetUserData() const { return fContext; }
    const Kel_TextureSourceCallbacks& GetCallbacks() const { return fCallbacks; }

    // The plugin's finalize callback, once; then nothing of the plugin is
    // called again.
    void Finalize();

private:
    Kel_TextureSourceCallbacks fCallbacks;
    void* fContext;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_CALLBACKBITMAP_H
