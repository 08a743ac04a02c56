// Kel::TextureResourceExternalAdapter: the Lua properties of textures whose
// pixels a native plugin supplies: their size and texture:invalidate(),
// then the base texture keys, then whatever the plugin's field callback
// answers. Writes are refused.
#ifndef KEL_DISPLAY_TEXTURE_RESOURCE_EXTERNAL_ADAPTER_H
#define KEL_DISPLAY_TEXTURE_RESOURCE_EXTERNAL_ADAPTER_H

#include "Display/Textures/TextureResourceAdapter.h"

namespace Kel {

class TextureResourceExternalAdapter : public TextureResourceAdapter
{
public:
    typedef TextureResourceAdapter Super;

    static const TextureResourceExternalAdapter& Constant();

    // The plugin's user data of the external texture whose userdata is at
    // stack index 1; null for any other value.
    static void* GetUserData(lua_State* L);

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    // Refuses every key.
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    TextureResourceExternalAdapter() = default;
    ~TextureResourceExternalAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURE_RESOURCE_EXTERNAL_ADAPTER_H
