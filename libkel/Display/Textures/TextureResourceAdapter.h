// Kel::TextureResourceAdapter: the Lua properties every texture resource
// has (texture.filename, texture.baseDir, texture.type,
// texture:releaseSelf()), and the fallback of each texture kind's adapter.
// Texture properties are read-only unless a kind says otherwise.
#ifndef KEL_DISPLAY_TEXTURE_RESOURCE_ADAPTER_H
#define KEL_DISPLAY_TEXTURE_RESOURCE_ADAPTER_H

#include "Lua/MLuaUserdataAdapter.h"

namespace Kel {

class TextureResource;

class TextureResourceAdapter : public MLuaUserdataAdapter
{
public:
    static const TextureResourceAdapter& Constant();

    // The resource behind a proxy (null once released).
    static TextureResource* ResourceOf(const LuaUserdataProxy& proxy);
    // The resource behind the texture userdata at index, or null.
    static TextureResource* ToResource(lua_State* L, int index);
    // The name of a resource type, as texture.type gives it ("image",
    // "canvas", "capture", "external"; "unknown" for any other).
    static const char* TypeName(int type);

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    // Refuses every key.
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    // The resource forgets its proxy, so its next push makes a new one.
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    TextureResourceAdapter() = default;
    ~TextureResourceAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURE_RESOURCE_ADAPTER_H
