// Kel::TextureResourceCanvasAdapter: the Lua properties of canvas textures:
// their content size and anchor (writable), pixel size, and the methods
// that draw objects into them (texture:draw, texture:invalidate,
// texture:setBackground, texture.cache). Then the base texture keys.
#ifndef KEL_DISPLAY_TEXTURE_RESOURCE_CANVAS_ADAPTER_H
#define KEL_DISPLAY_TEXTURE_RESOURCE_CANVAS_ADAPTER_H

#include "Display/Textures/TextureResourceAdapter.h"

namespace Kel {

class TextureResourceCanvasAdapter : public TextureResourceAdapter
{
public:
    typedef TextureResourceAdapter Super;

    static const TextureResourceCanvasAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    TextureResourceCanvasAdapter() = default;
    ~TextureResourceCanvasAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURE_RESOURCE_CANVAS_ADAPTER_H
