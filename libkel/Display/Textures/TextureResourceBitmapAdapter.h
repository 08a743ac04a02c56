// Kel::TextureResourceBitmapAdapter: the Lua properties of image textures
// (texture:preload(), texture.wrapX, texture.wrapY), then the base texture
// keys. All read-only.
#ifndef KEL_DISPLAY_TEXTURE_RESOURCE_BITMAP_ADAPTER_H
#define KEL_DISPLAY_TEXTURE_RESOURCE_BITMAP_ADAPTER_H

#include "Display/Textures/TextureResourceAdapter.h"

namespace Kel {

class TextureResourceBitmapAdapter : public TextureResourceAdapter
{
public:
    typedef TextureResourceAdapter Super;

    static const TextureResourceBitmapAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    TextureResourceBitmapAdapter() = default;
    ~TextureResourceBitmapAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURE_RESOURCE_BITMAP_ADAPTER_H
