// Kel::TextureResourceExternal: a texture whose pixels a native plugin
// supplies through callbacks (type 3); its bitmap is a Kel::CallbackBitmap.
#ifndef KEL_DISPLAY_TEXTURES_TEXTURERESOURCEEXTERNAL_H
#define KEL_DISPLAY_TEXTURES_TEXTURERESOURCEEXTERNAL_H

#include "Display/Textures/CallbackBitmap.h"
#include "Display/Textures/TextureResource.h"

namespace Kel {

class TextureResourceExternal : public TextureResource
{
public:
    typedef TextureResource Super;

    // The Lua adapter of external textures, installed by the graphics
    // library.
    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // The bitmap takes the display defaults' texture sampling; pixelSized
    // marks the plugin's pixels as device pixels.
    static TextureResourceExternal* Create(TextureFactory& factory,
                                           const Kel_TextureSourceCallbacks& callbacks,
                                           void* context, bool pixelSized);

public:
    TextureResourceExternal(TextureFactory& factory, PlatformBitmapTexture* texture);
    ~TextureResourceExternal() override;

public:
    // The plugin's finalize callback runs now; nothing of the plugin is
    // called afterwards.
    void Teardown() override;
    const MLuaUserdataAdapter* GetObjectAdapter() const override;

    // The plugin's answer for a Lua key the adapter does not know (values
    // pushed); 0 without a field callback.
    int GetField(lua_State* L, const char* key) const;
    void* GetUserData() const;

private:
    CallbackBitmap& GetCallbackBitmap() const;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_TEXTURERESOURCEEXTERNAL_H
