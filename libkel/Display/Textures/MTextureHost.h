// What the texture factory and its textures ask of the display they serve.
// The scene implements it and the display hands it to its factory, so that
// textures stand below the scene and reach it only through these calls.
#ifndef KEL_DISPLAY_TEXTURES_M_TEXTURE_HOST_H
#define KEL_DISPLAY_TEXTURES_M_TEXTURE_HOST_H

namespace Kel {

class CPUResource;
class Display;
class DisplayDefaults;
class LuaUserdataProxy;
class Renderer;
class Runtime;
class StageObject;
class String;

class MTextureHost
{
public:
    // The display the factory belongs to (TextureFactory::GetDisplay).
    virtual Display& GetDisplay() const = 0;
    // Its runtime: the allocator, the platform that opens image files and
    // the Lua state that warnings name.
    virtual Runtime& GetRuntime() const = 0;
    // The filters, wraps and preloading that new textures take.
    virtual const DisplayDefaults& GetDefaults() const = 0;
    // Null before the display has made its renderer.
    virtual Renderer* GetRenderer() const = 0;
    // The name of the image file made for the content scale that exists in
    // the base directory (Display::GetImageFilename); false for none.
    virtual bool GetImageFilename(const char* name, int baseDirectory, String& out) const = 0;

    // The next frame is drawn again (a canvas or a plugin's texture changed).
    virtual void Invalidate() = 0;
    // The root of the trees that canvases draw, off screen.
    virtual StageObject* GetOffscreenStage() const = 0;

    // The renderer may still draw from the resource in this frame: the host
    // owns it from now on and deletes it a few frames later.
    virtual void QueueRelease(CPUResource* resource) = 0;
    // Lua may still hold the proxy: the host drops Lua's reference later,
    // outside whatever Lua call is running.
    virtual void QueueReleaseProxy(LuaUserdataProxy* proxy) = 0;

protected:
    ~MTextureHost() = default;
};

} // namespace Kel

#endif
