// Kel::TextureResourceCaptureAdapter: the Lua properties of screen-capture
// textures (content and pixel size, texture:newCaptureEvent), then the
// base texture keys. All read-only. It lives with the capture events it
// makes rather than with the textures.
#ifndef KEL_DISPLAY_TEXTURE_RESOURCE_CAPTURE_ADAPTER_H
#define KEL_DISPLAY_TEXTURE_RESOURCE_CAPTURE_ADAPTER_H

#include "Display/Textures/TextureResourceAdapter.h"

namespace Kel {

class TextureResourceCaptureAdapter : public TextureResourceAdapter
{
public:
    typedef TextureResourceAdapter Super;

    static const TextureResourceCaptureAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    TextureResourceCaptureAdapter() = default;
    ~TextureResourceCaptureAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURE_RESOURCE_CAPTURE_ADAPTER_H
