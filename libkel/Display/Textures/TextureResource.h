// Kel::TextureResource: the engine-side owner of one renderer texture and
// of the platform bitmap that feeds it, if any. Paints, image sheets and
// the texture factory's retained table share resources through SharedPtr;
// the factory makes every resource and caches it weakly under its name.
//
// A dying resource does not delete its texture: the texture goes to the
// scene's release queue and dies a few frames later, after the renderer is
// done with it. A bitmap-backed texture takes the bitmap along, so that an
// upload still queued for it never reads freed pixels.
#ifndef KEL_DISPLAY_TEXTURES_TEXTURERESOURCE_H
#define KEL_DISPLAY_TEXTURES_TEXTURERESOURCE_H

#include "Core/String.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Renderer/Texture.h"

#include <cstdint>

struct lua_State;

namespace Kel {

class LuaUserdataProxy;
class MLuaUserdataAdapter;
class PlatformBitmapTexture;
class Renderer;
class TextureFactory;

class TextureResource
{
public:
    typedef enum _Type : int32_t
    {
        kTextureBitmap = 0,
        kTextureCanvas,
        kTextureCapture,
        kTextureExternal,

        kNumTypes
    } Type;

    // The bitmap format whose bytes a texture of this format holds:
    // RGB and RGBA as they are, the other four-byte orders as the bitmap
    // format with the same byte order (RGBA when there is none).
    static PlatformBitmap::Format BitmapFormatForTextureFormat(Texture::Format format);

public:
    // Takes ownership of texture and bitmap (either may be null).
    TextureResource(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap, Type type);
    // A texture that reads its pixels from its bitmap, which the resource
    // owns.
    TextureResource(TextureFactory& factory, PlatformBitmapTexture* texture, Type type);
    virtual ~TextureResource();

    TextureResource(const TextureResource&) = delete;
    TextureResource& operator=(const TextureResource&) = delete;

public:
    // Brings the texture's contents up to date before drawing.
    virtual void Render(Renderer& renderer);
    // Lets go of outside resources before the runtime goes away.
    virtual void Teardown();
    // Drops the Lua-visible objects the resource holds.
    virtual void ReleaseLuaReferences(lua_State* L);
    // Null until the graphics library installs the adapter of the kind.
    virtual const MLuaUserdataAdapter* GetObjectAdapter() const = 0;

public:
    const char* GetName() const { return fName.GetString(); }
    void SetName(const char* name) { fName.Set(name); }
    TextureFactory& GetFactory() const { return fFactory; }
    Texture* GetTexture() const { return fTexture; }
    PlatformBitmap* GetBitmap() const { return fBitmap; }
    Type GetType() const { return fType; }

    // Pixels: the bitmap's size when there is a bitmap, else the texture's.
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;

    // The bytes this resource added to the factory's texture memory.
    uint32_t GetCountedBytes() const { return fCountedBytes; }
    void SetCountedBytes(uint32_t bytes) { fCountedBytes = bytes; }

    // A proxy whose userdata was handed to Lua (TextureFactory::ReleaseByType)
    // stays with the Lua code that holds it; a new one is made in its place.
    void PushProxy(lua_State* L);
    // The userdata of proxy was collected, or the proxy let go of this
    // resource.
    void ProxyGone(LuaUserdataProxy& proxy);
    LuaUserdataProxy* GetProxy() const { return fProxy; }

    // texture:releaseSelf(): the Lua userdata goes inert first, so that a
    // release asked again from the finalize listeners that
    // ReleaseLuaReferences runs does nothing; then the Lua-visible objects
    // go and the factory's retained reference goes. The resource dies now
    // unless something else holds it: a caller that uses it afterwards
    // keeps a reference. via: the proxy of the userdata the game called,
    // which goes inert too when it is an older one (handed to Lua before
    // the texture was pushed again).
    void ReleaseSelf(lua_State* L, LuaUserdataProxy* via = nullptr);

protected:
    void ReleaseProxy();

private:
    String fName;
    TextureFactory& fFactory;
    Texture* fTexture;
    PlatformBitmap* fBitmap;
    PlatformBitmapTexture* fBitmapTexture; // fTexture when it reads fBitmap
    Type fType;
    LuaUserdataProxy* fProxy;
    uint32_t fCountedBytes;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_TEXTURERESOURCE_H
